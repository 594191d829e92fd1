#include "service/api/product_refs.h"

#include "platform/json_read.h"

namespace mw {
namespace {

using nlohmann::json;

std::string json_string(const std::optional<std::string>& value) {
  if (!value) return "null";
  return json(*value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The form product_refs_to_json writes, read without a JSON document while
// every text is plain ASCII without escapes: a board reads one per card. It
// names each key once in a fixed order, so it reads as the one reader would;
// any other text goes to the one reader, which decides what it means.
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
  const auto document = platform::parse_json(text);
  if (!document || !document->is_array()) return {};
  std::vector<ProductRef> refs;
  refs.reserve(document->size());
  for (const json& element : *document) {
    auto id = platform::text_member(element, "product_id");
    auto serial = platform::text_member(element, "serial_id");
    auto name = platform::text_member(element, "product_name");
    if (!id || !*id || !serial || !name) return {};
    refs.push_back({.product_id = std::move(**id), .serial_id = std::move(*serial), .product_name = std::move(*name)});
  }
  return refs;
}

nlohmann::json product_ref_body_json(const ProductRef& ref) {
  const auto value = [](const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); };
  return json{
      {"product_id", ref.product_id}, {"product_name", value(ref.product_name)}, {"serial_id", value(ref.serial_id)}};
}

}  // namespace mw
