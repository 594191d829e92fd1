/*
 * Writes product references as JSON text by hand, which fixes the key order, and reads them back
 * all or nothing. The object for a card issue body is built separately as a JSON value.
 */
#include "service/api/product_refs.h"

#include "platform/json_read.h"

namespace mw {
namespace {

using nlohmann::json;

std::string json_string(const std::optional<std::string>& value) {
  if (!value) return "null";
  // The -1 keeps the output on one line; the writer adds the quotes and escapes.
  return json(*value).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string product_refs_to_json(const std::vector<ProductRef>& refs) {
  std::string out = "[";
  for (const ProductRef& ref : refs) {
    // The text starts as "[", so a length above 1 means an element is already there.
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
  const auto document = platform::parse_json(text);
  if (!document || !document->is_array()) return {};
  std::vector<ProductRef> refs;
  refs.reserve(document->size());
  for (const json& element : *document) {
    auto id = platform::text_member(element, "product_id");
    auto serial = platform::text_member(element, "serial_id");
    auto name = platform::text_member(element, "product_name");
    // The outer check rejects a member that could not be read as text or null. Only product_id
    // must also hold a value; the other two may be null.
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
