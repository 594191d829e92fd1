#pragma once
// The one reader of remote JSON answers. Every answer of an outside service
// (gh, Shopify, Discord) is parsed here, bounded before it is built, and a
// member given twice in one object fails the whole answer: nlohmann would keep
// the later value silently, and a repeated "id" would hand one row's key to
// another. Fields are read as their type (`text_member` and its siblings): a
// present field of another type is an error the caller fails its record with.
// The lenient readers (`text_or_empty`, `array_at`) remain for the fields an
// answer may leave out or give as null and where "" is what absence means.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_bounds.h"

namespace mw::http {

// The value at the end of a chain of object members, or nullptr.
const nlohmann::json* member_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The elements of the array at `keys`; empty when it is missing or no array.
const nlohmann::json& array_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, or "" when missing or not a text.
std::string text_or_empty(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, absent when missing, not a text, or empty.
std::optional<std::string> non_empty_text(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// How many elements a list of an answer may keep: the arrays held by the
// member `member` (an empty name: the answer itself, or an array inside an
// array) keep their first `max_elements` and the rest are read past unbuilt,
// so a page holds no more nodes than it asked for.
struct ListCap {
  std::string_view member;
  std::size_t max_elements = 0;
};

struct JsonBounds {
  std::span<const ListCap> caps;
};

// Parses a whole answer; the error is the reader's description ("duplicate
// field `id`" for a member given twice in one object). A text
// nested past platform::kMaxNestingDepth is refused before anything is built,
// since the values built are copied and printed by recursive code.
std::expected<nlohmann::json, std::string> parse_json(std::string_view body, const JsonBounds& bounds = {});

// Several answers written back to back (gh's `--paginate` prints one per
// page), each read as `parse_json` reads one.
std::expected<std::vector<nlohmann::json>, std::string> parse_json_sequence(std::string_view text,
                                                                            const JsonBounds& bounds = {});

// The longest texts an answer may hand the store: a key or a field value,
// and an issue's or a comment's body. A record holding a longer one is
// refused whole, with a log line naming it, so one hostile value cannot grow
// the database and every start that reads it.
// Both come from the table of field bounds the writers keep too.
inline constexpr std::size_t kMaxStoredFieldBytes = bounds::kTextBytes;
inline constexpr std::size_t kMaxStoredBodyBytes = bounds::kBodyBytes;

// Typed reads of one member of an object. Missing or null reads as absent
// (nullopt, or nullptr for the containers); present with another type is the
// error "`key` is not a text" (a number, a boolean, an array, an object), which
// fails the record that holds it. `object` that is no object is an error too.
std::expected<std::optional<std::string>, std::string> text_member(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<bool>, std::string> bool_member(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<std::int64_t>, std::string> integer_member(const nlohmann::json& object,
                                                                       std::string_view key);
std::expected<const nlohmann::json*, std::string> array_member(const nlohmann::json& object, std::string_view key);
std::expected<const nlohmann::json*, std::string> object_member(const nlohmann::json& object, std::string_view key);

// Whether every text fits in `max_bytes`.
bool fits(std::initializer_list<std::string_view> texts, std::size_t max_bytes = kMaxStoredFieldBytes);

}  // namespace mw::http
