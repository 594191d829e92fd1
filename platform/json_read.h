#pragma once
// The one reader of JSON text. Every JSON text the program reads (an outside
// service's answer, a queued edit's payload, the archive file, a card's
// product references, a body the bridge is sent) is parsed here, bounded
// before it is built, and a member given twice in one object fails the whole
// text: nlohmann would keep the later value silently, and a repeated "id" or
// "issue_number" would hand one row's key or one edit's target to another.
// Fields are read as their type (`text_member` and its siblings): a present
// field of another type is an error the caller fails its record with. The
// lenient readers (`text_or_empty`, `array_at`) remain for the fields an
// answer may leave out or give as null and where "" is what absence means.
// It lives in platform, the layer every other one includes, so no layer
// keeps a reader of its own.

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

namespace mw::platform {

// How many elements a list may keep: the arrays held by the member `member`
// (an empty name: the text itself, or an array inside an array) keep their
// first `max_elements` and the rest are read past unbuilt. The paged readers
// (integrations/http) give their page sizes this way; other texts keep all.
struct ListCap {
  std::string_view member;
  std::size_t max_elements = 0;
};

// Parses a whole text; the error is the reader's description ("duplicate
// field `id`" for a member given twice in one object). A text nested past
// kMaxNestingDepth is refused before anything is built, since the values
// built are copied and printed by recursive code.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text, std::span<const ListCap> caps = {});

// Several texts written back to back (gh's `--paginate` prints one per page),
// each read as `parse_json` reads one.
std::expected<std::vector<nlohmann::json>, std::string> parse_json_sequence(std::string_view text,
                                                                            std::span<const ListCap> caps = {});

// One member of a text's outer object, for a file whose members are records
// that each cost only themselves: `text` is the member's value as it stands
// in the file (to be written back as it was), `value` what the one reader made
// of it, or why it refused it (a member repeated inside it among them).
struct JsonMember {
  std::string key;
  std::string_view text;
  std::expected<nlohmann::json, std::string> value;
};

// The members of a text that is one JSON object, in their order, a key given
// twice kept twice for the caller to refuse. The error when the text is no
// object, its keys or its frame are no JSON, or it nests too deep.
std::expected<std::vector<JsonMember>, std::string> parse_json_members(std::string_view text);

// The value at the end of a chain of object members, or nullptr.
const nlohmann::json* member_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The elements of the array at `keys`; empty when it is missing or no array.
const nlohmann::json& array_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, or "" when missing or not a text.
std::string text_or_empty(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, absent when missing, not a text, or empty.
std::optional<std::string> non_empty_text(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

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
// An id or an issue number, read as its type and passed by the one check
// (platform/ids.h): "`key` is not an id", "`key` is not an issue number".
std::expected<std::optional<std::string>, std::string> id_member(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<std::int64_t>, std::string> issue_number_member(const nlohmann::json& object,
                                                                            std::string_view key);

}  // namespace mw::platform
