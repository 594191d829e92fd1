#include "service/api/product_refs.h"

#include <set>

#include "platform/nesting_depth.h"

namespace mw {
namespace {

using nlohmann::json;

std::string json_string(const std::optional<std::string>& value) {
  if (!value) return "null";
  return json(*value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A string or null gives the optional text; `ok` turns false for any other type.
std::optional<std::string> optional_text(const json& object, const char* key, bool& ok) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    ok = false;
    return std::nullopt;
  }
  return it->get<std::string>();
}

// nlohmann keeps the last of two equal keys; the stored form refuses them, so
// the parse watches the keys of every reference object (the objects directly
// inside the array) as they go by.
json parse_refusing_duplicate_keys(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (open_objects.size() == 1 && !open_objects.back().insert(parsed.get<std::string>()).second) {
          duplicate = true;
        }
        break;
      default:
        break;
    }
    return true;
  };
  json document = json::parse(text.begin(), text.end(), watch, false);
  if (duplicate) return json(json::value_t::discarded);
  return document;
}

// The form product_refs_to_json writes, read without a JSON document while
// every text is plain ASCII without escapes: a board reads one per card. Any
// other text (none) goes to the full parse, which decides what it means.
std::optional<std::vector<ProductRef>> read_written_form(std::string_view text) {
  std::size_t at = 0;
  const auto literal = [&](std::string_view expected) {
    if (text.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
  };
  const auto plain_text = [&](std::string& out) {
    if (at >= text.size() || text[at] != '"') return false;
    const std::size_t start = ++at;
    for (; at < text.size() && text[at] != '"'; ++at) {
      const auto c = static_cast<unsigned char>(text[at]);
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
    }
    if (at >= text.size()) return false;
    out.assign(text.substr(start, at++ - start));
    return true;
  };
  const auto text_or_null = [&](std::optional<std::string>& out) {
    if (literal("null")) return true;
    return plain_text(out.emplace());
  };
  std::vector<ProductRef> refs;
  if (!literal("[")) return std::nullopt;
  if (!literal("]")) {
    for (;;) {
      ProductRef& ref = refs.emplace_back();
      if (!literal("{\"product_id\":") || !plain_text(ref.product_id) || !literal(",\"serial_id\":") ||
          !text_or_null(ref.serial_id) || !literal(",\"product_name\":") || !text_or_null(ref.product_name) ||
          !literal("}"))
        return std::nullopt;
      if (literal("]")) break;
      if (!literal(",")) return std::nullopt;
    }
  }
  if (at != text.size()) return std::nullopt;
  return refs;
}

}  // namespace

std::string product_refs_to_json(const std::vector<ProductRef>& refs) {
  std::string out = "[";
  for (const ProductRef& ref : refs) {
    if (out.size() > 1) out += ',';
    out += "{\"product_id\":";
    out += json_string(ref.product_id);
    out += ",\"serial_id\":";
    out += json_string(ref.serial_id);
    out += ",\"product_name\":";
    out += json_string(ref.product_name);
    out += '}';
  }
  out += ']';
  return out;
}

std::vector<ProductRef> product_refs_from_json(std::string_view text) {
  if (auto written = read_written_form(text)) return std::move(*written);
  // A text nested past the cap is as unreadable as broken JSON.
  if (!platform::json_nesting_within(text)) return {};
  const json document = parse_refusing_duplicate_keys(text);
  if (!document.is_array()) return {};
  std::vector<ProductRef> refs;
  refs.reserve(document.size());
  for (const json& element : document) {
    if (!element.is_object()) return {};
    const auto id = element.find("product_id");
    if (id == element.end() || !id->is_string()) return {};
    bool ok = true;
    ProductRef ref{
        .product_id = id->get<std::string>(),
        .serial_id = optional_text(element, "serial_id", ok),
        .product_name = optional_text(element, "product_name", ok),
    };
    if (!ok) return {};
    refs.push_back(std::move(ref));
  }
  return refs;
}

nlohmann::json product_ref_body_json(const ProductRef& ref) {
  const auto value = [](const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); };
  return json{
      {"product_id", ref.product_id}, {"product_name", value(ref.product_name)}, {"serial_id", value(ref.serial_id)}};
}

}  // namespace mw
