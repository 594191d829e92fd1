#pragma once
// The outside services' answers, read by the one JSON reader
// (platform/json_read.h) with what is theirs: the page caps a paged read
// passes (`JsonBounds`) and the bounds of the texts an answer may hand the
// store. The reader's names are given here too, so a client reads an answer
// as `http::parse_json` and `http::text_member`.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/field_bounds.h"
#include "platform/json_read.h"

namespace mw::http {

using platform::array_at;
using platform::array_member;
using platform::bool_member;
using platform::id_member;
using platform::integer_member;
using platform::issue_number_member;
using platform::ListCap;
using platform::member_at;
using platform::non_empty_text;
using platform::object_member;
using platform::parse_json;
using platform::parse_json_sequence;
using platform::text_member;
using platform::text_or_empty;

// The lists a page of an answer may keep: a page holds no more nodes than it
// asked for.
struct JsonBounds {
  std::span<const ListCap> caps;
};

std::expected<nlohmann::json, std::string> parse_json(std::string_view body, const JsonBounds& bounds);
std::expected<std::vector<nlohmann::json>, std::string> parse_json_sequence(std::string_view text,
                                                                            const JsonBounds& bounds);

// The longest texts an answer may hand the store: a key or a field value,
// and an issue's or a comment's body. A record holding a longer one is
// refused whole, with a log line naming it, so one hostile value cannot grow
// the database and every start that reads it.
// Both come from the table of field bounds the writers keep too.
inline constexpr std::size_t kMaxStoredFieldBytes = bounds::kTextBytes;
inline constexpr std::size_t kMaxStoredBodyBytes = bounds::kBodyBytes;

// Whether every text fits in `max_bytes`.
bool fits(std::initializer_list<std::string_view> texts, std::size_t max_bytes = kMaxStoredFieldBytes);

}  // namespace mw::http
