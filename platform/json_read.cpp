/*
 * Turns JSON text into nlohmann values in two stages: a nesting check over the whole text, then a
 * SAX parse whose events are assembled into a tree, with elements past a list's cap dropped.
 * parse_json does this for one text and parse_json_sequence for several in a row.
 * parse_json_members instead scans the outer object by hand and parses each value by itself, so
 * one bad value does not cost the others. The remaining readers work on a finished tree: the
 * lenient ones turn a wrong type into an empty result, the typed ones into an error.
 */
#include "platform/json_read.h"

#include <fmt/format.h>

#include <algorithm>
#include <sstream>

#include "platform/ids.h"
#include "platform/nesting_depth.h"
#include "platform/text.h"

namespace mw::platform {
namespace {

using nlohmann::json;

// Builds the value of one text as nlohmann's own reader does, except that an
// array past its cap takes no further element: the element's events are
// counted through and nothing of it is made.
class BoundedBuilder {
 public:
  // The root is held by reference and the caps as a view, so both must outlive the builder.
  BoundedBuilder(json& root, std::span<const ListCap> caps) : root_(root), caps_(caps) {}

  // An event that returns false makes sax_parse stop and return false itself; the reason is then
  // in error_.
  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t& /*text*/) { return put(value); }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t& value) { return put(json::binary(std::move(value))); }
  bool key(json::string_t& name) {
    // One key serves every depth, because a value's event directly follows its key and uses it
    // before a nested key can replace it. Keys inside a dropped element have no value to name.
    if (dropped_depth_ == 0) key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t /*elements*/) { return open(json::object(), kNoCap); }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(json::array(), cap_for_next()); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  static constexpr std::size_t kNoCap = static_cast<std::size_t>(-1);

  struct Open {
    // Points into the tree being built. It stays valid because only the innermost open container
    // grows, so an array with an open child is never reallocated.
    json* value;
    std::size_t cap;
  };

  // The cap of the array about to open, by the member that holds it.
  std::size_t cap_for_next() const {
    // At the top or inside another array, key_ may still hold an older member's name, so such an
    // array is looked up under the empty name instead. The first matching cap wins.
    const bool in_object = !open_.empty() && open_.back().value->is_object();
    const std::string_view holder = in_object ? std::string_view(key_) : std::string_view();
    for (const ListCap& cap : caps_) {
      if (cap.member == holder) return cap.max_elements;
    }
    return kNoCap;
  }

  // Where the next value goes, or nullptr when its list is full.
  json* place(json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back().value;
    if (parent.is_array()) {
      // With a cap of 2, `[1,2,3]` keeps 1 and 2; when 3 arrives the size is already 2, so nothing
      // is stored.
      if (parent.size() >= open_.back().cap) return nullptr;
      parent.push_back(std::move(value));
      return &parent.back();
    }
    const auto [slot, added] = parent.get_ref<json::object_t&>().insert_or_assign(key_, std::move(value));
    if (!added && repeated_.empty()) repeated_ = key_;
    return &slot->second;
  }

  bool put(json&& value) {
    if (dropped_depth_ == 0) place(std::move(value));
    // Asked after placing, since place is where a repeated member is noticed.
    return repeat_allowed();
  }

  bool repeat_allowed() {
    if (repeated_.empty()) return true;
    error_ = fmt::format("duplicate field `{}`", repeated_);
    return false;
  }

  bool open(json&& container, std::size_t cap) {
    if (dropped_depth_ > 0) {
      ++dropped_depth_;
      return true;
    }
    json* slot = place(std::move(container));
    if (slot == nullptr) {
      // From here open and close only count, until the dropped element ends. If that element is
      // `[[1],{}]`, the depth goes 1, 2, 1, 2, 1, 0, and the next element is offered to place
      // again.
      dropped_depth_ = 1;
    } else {
      open_.push_back({slot, cap});
    }
    return repeat_allowed();
  }

  bool close() {
    if (dropped_depth_ > 0) {
      --dropped_depth_;
    } else {
      open_.pop_back();
    }
    return true;
  }

  json& root_;
  std::span<const ListCap> caps_;
  std::vector<Open> open_;
  std::string key_;
  std::size_t dropped_depth_ = 0;  // > 0 inside an element past its list's cap
  std::string repeated_;           // the first member given twice
  std::string error_;
};

std::string too_deep() { return fmt::format("nested deeper than {} levels", kMaxNestingDepth); }

}  // namespace

namespace {

// The reader without its look at the nesting, for a part of a text already
// looked at whole.
std::expected<nlohmann::json, std::string> parse_checked(std::string_view text, std::span<const ListCap> caps = {}) {
  json root;
  BoundedBuilder builder(root, caps);
  // sax_parse is strict by default, so anything but space after the value is an error.
  if (!json::sax_parse(text.begin(), text.end(), &builder)) return std::unexpected(builder.error());
  return root;
}

// A key as its string literal gives it: taken as it stands when it holds no
// escape, control or invalid byte, else read by the reader.
std::optional<std::string> key_text(std::string_view literal) {
  // The literal includes both quotes, so it is at least two characters long and the subtraction
  // cannot wrap.
  const std::string_view inner = literal.substr(1, literal.size() - 2);
  const bool plain =
      std::ranges::none_of(inner, [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; });
  if (plain && text::is_valid_utf8(inner)) return std::string(inner);
  auto key = parse_checked(literal);
  if (!key || !key->is_string()) return std::nullopt;
  return key->get<std::string>();
}

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void skip_space(std::string_view text, std::size_t& at) {
  while (at < text.size() && json_space(text[at])) ++at;
}

// The end of the string that opens at `at`, one past its closing quote, or npos.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Skips the escaped character, so the quote in `\"` does not end the string, while the one
      // after `\\` does.
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at `at`: the first ',' or '}' outside
// strings and brackets. The value itself is the reader's to judge.
std::size_t value_end(std::string_view text, std::size_t at) {
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
      if (i == std::string_view::npos) return i;
      // Steps back onto the closing quote, as the loop adds one. For `"a,b",` string_end gives 5,
      // i becomes 4, and the loop then finds the comma at 5.
      --i;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // At depth 0 a closing bracket belongs to the outer object, which only `}` can end. Inside a
      // value the kinds are not matched up: `[}` passes this scan and is refused by the parser.
      if (depth == 0) return c == '}' ? i : std::string_view::npos;
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::expected<std::vector<JsonMember>, std::string> parse_json_members(std::string_view text) {
  // Covers the whole text once, so the values can go to parse_checked below without a check of
  // their own.
  if (!json_nesting_within(text)) return std::unexpected(too_deep());
  const auto not_an_object = [] { return std::unexpected(std::string("not one JSON object")); };
  std::vector<JsonMember> members;
  std::size_t at = 0;
  skip_space(text, at);
  if (at == text.size() || text[at] != '{') return not_an_object();
  ++at;
  skip_space(text, at);
  bool closed = at < text.size() && text[at] == '}';
  if (closed) ++at;
  while (!closed) {
    // This also refuses a trailing comma: in `{"a":1,}` a `}` stands where the next key must open.
    if (at == text.size() || text[at] != '"') return not_an_object();
    const std::size_t key_end = string_end(text, at);
    if (key_end == std::string_view::npos) return not_an_object();
    auto key = key_text(text.substr(at, key_end - at));
    if (!key) return not_an_object();
    at = key_end;
    skip_space(text, at);
    if (at == text.size() || text[at] != ':') return not_an_object();
    ++at;
    skip_space(text, at);
    // In `{"a": 1 , "b":2}` the first value starts at 6 and this gives 8, the comma; the trim
    // below then cuts the space off the end, leaving `1`.
    const std::size_t end = value_end(text, at);
    if (end == std::string_view::npos) return not_an_object();
    std::string_view value = text.substr(at, end - at);
    while (!value.empty() && json_space(value.back())) value.remove_suffix(1);
    if (value.empty()) return not_an_object();
    // A value the parser refuses is kept as its error and the scan goes on to the next member. The
    // stored `text` is a view into the caller's text, which must outlive the members.
    members.push_back({std::move(*key), value, parse_checked(value)});
    at = end + 1;
    closed = text[end] == '}';
    if (!closed) skip_space(text, at);
  }
  skip_space(text, at);
  // Only space may follow the closing brace, so a second value after the object is refused.
  if (at != text.size()) return not_an_object();
  return members;
}

const nlohmann::json* member_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  // The result points into `value` and lives no longer than it does; an empty chain gives `value`
  // itself.
  const nlohmann::json* at = &value;
  for (const std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

const nlohmann::json& array_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  // One shared empty array lets a miss return a reference that stays valid; a hit refers into
  // `value`.
  static const nlohmann::json empty = nlohmann::json::array();
  const nlohmann::json* at = member_at(value, keys);
  return at && at->is_array() ? *at : empty;
}

std::string text_or_empty(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  const nlohmann::json* at = member_at(value, keys);
  return at && at->is_string() ? at->get<std::string>() : std::string();
}

std::optional<std::string> non_empty_text(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  std::string text = text_or_empty(value, keys);
  if (text.empty()) return std::nullopt;
  return text;
}

std::expected<nlohmann::json, std::string> parse_json(std::string_view body, std::span<const ListCap> caps) {
  if (!json_nesting_within(body)) return std::unexpected(too_deep());
  return parse_checked(body, caps);
}

std::expected<std::vector<nlohmann::json>, std::string> parse_json_sequence(std::string_view text,
                                                                            std::span<const ListCap> caps) {
  if (!json_nesting_within(text)) return std::unexpected(too_deep());
  std::vector<json> values;
  std::istringstream in{std::string(text)};
  // The body runs before the test, so an empty text is a parse error and not an empty list. One
  // bad text fails the call and discards the values already read.
  do {
    json value;
    BoundedBuilder builder(value, caps);
    // Not strict: the reader stops at the end of one value, where the next begins.
    if (!json::sax_parse(in, &builder, json::input_format_t::json, false)) return std::unexpected(builder.error());
    values.push_back(std::move(value));
    in >> std::ws;
  } while (in.good() && in.peek() != std::char_traits<char>::eof());
  return values;
}

namespace {

// The member `key` of `object`: nullptr when missing or null.
std::expected<const json*, std::string> present_member(const json& object, std::string_view key) {
  if (!object.is_object()) return std::unexpected(fmt::format("the holder of `{}` is not an object", key));
  const auto it = object.find(key);
  // Null counts as missing, which leaves callers three cases: an error, nullptr, and a member
  // whose type they still have to check.
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string not_a(std::string_view key, std::string_view what) { return fmt::format("`{}` is not {}", key, what); }

}  // namespace

std::expected<std::optional<std::string>, std::string> text_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  if (*at == nullptr) return std::nullopt;
  if (!(*at)->is_string()) return std::unexpected(not_a(key, "a text"));
  return (*at)->get<std::string>();
}

std::expected<std::optional<bool>, std::string> bool_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  if (*at == nullptr) return std::nullopt;
  if (!(*at)->is_boolean()) return std::unexpected(not_a(key, "a boolean"));
  return (*at)->get<bool>();
}

std::expected<std::optional<std::int64_t>, std::string> integer_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  if (*at == nullptr) return std::nullopt;
  if ((*at)->is_number_integer()) {
    // nlohmann stores non-negative integers as unsigned, so 9223372036854775808 gets this far and
    // would turn negative in the conversion below. A number such as 3.0 is stored as a float and
    // fails as no integer.
    if ((*at)->is_number_unsigned() && (*at)->get<json::number_unsigned_t>() > INT64_MAX) {
      return std::unexpected(not_a(key, "an integer within 64 bits"));
    }
    return (*at)->get<std::int64_t>();
  }
  return std::unexpected(not_a(key, "an integer"));
}

std::expected<const json*, std::string> array_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  // An absent member passes through as nullptr, so the caller must test the pointer; otherwise it
  // points into `object`.
  if (*at != nullptr && !(*at)->is_array()) return std::unexpected(not_a(key, "an array"));
  return *at;
}

std::expected<const json*, std::string> object_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  if (*at != nullptr && !(*at)->is_object()) return std::unexpected(not_a(key, "an object"));
  return *at;
}

std::expected<std::optional<std::string>, std::string> id_member(const json& object, std::string_view key) {
  auto text = text_member(object, key);
  // Read errors and absence pass through unchanged; only a present text is checked, so "" is
  // refused here and not taken as absent.
  if (text && *text && !ids::is_usable_id(**text)) return std::unexpected(not_a(key, "an id"));
  return text;
}

std::expected<std::optional<std::int64_t>, std::string> issue_number_member(const json& object, std::string_view key) {
  auto at = present_member(object, key);
  if (!at) return std::unexpected(at.error());
  if (*at == nullptr) return std::nullopt;
  const json& value = **at;
  if (!value.is_number_integer()) return std::unexpected(not_a(key, "an integer"));
  // The overload follows the stored type, so the range is checked before any conversion: 0 goes to
  // the unsigned check and -5 to the signed one, and both are refused.
  const bool fits = value.is_number_unsigned()  ? ids::is_issue_number(value.get<json::number_unsigned_t>())
                    : value.is_number_integer() ? ids::is_issue_number(value.get<std::int64_t>())
                                                : false;
  if (!fits) return std::unexpected(not_a(key, "an issue number"));
  return value.get<std::int64_t>();
}

}  // namespace mw::platform
