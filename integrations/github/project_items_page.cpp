#include "integrations/github/project_items_page.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "integrations/http/json_read.h"
#include "platform/debug_form.h"

namespace mw::github {
namespace {

using nlohmann::json;

// What the items query asks for: 100 items a page, each with its first 30
// field values. An answer with more keeps only those.
constexpr std::size_t kItemsPerPage = 100;
constexpr std::size_t kValuesPerItem = 30;
constexpr http::ListCap kPageCaps[] = {{"nodes", kItemsPerPage}};

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json* at_pointer(const json& root, const char* pointer) {
  const json::json_pointer p(pointer);
  return root.contains(p) ? &root.at(p) : nullptr;
}

std::optional<std::string> text_of(const json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The value of one field value node: its "text", else "name", else "url"
// member, whichever is present first, counted only when it is a text.
std::optional<std::string> field_value(const json& node) {
  for (const char* key : {"text", "name", "url"}) {
    if (const json* v = member(node, key)) return text_of(v);
  }
  return std::nullopt;
}

ProjectRow read_row(const json& node) {
  ProjectRow row;
  row.item_id = text_of(member(node, "id")).value_or("");
  const json* values = node.is_object() ? at_pointer(node, "/fieldValues/nodes") : nullptr;
  if (values == nullptr || !values->is_array()) return row;
  for (std::size_t i = 0; i < values->size() && i < kValuesPerItem; ++i) {
    const json& value = (*values)[i];
    if (!value.is_object()) continue;
    const auto name = text_of(at_pointer(value, "/field/name"));
    const auto text = field_value(value);
    if (!name || !text) continue;
    if (const auto color = text_of(member(value, "color"))) row.fields[*name + "_color"] = *color;
    row.fields[*name] = *text;
  }
  return row;
}

}  // namespace

std::expected<ProjectItemsPage, std::string> parse_project_items_page(std::string_view json_text) {
  auto parsed = http::parse_json(json_text, {.caps = kPageCaps});
  if (!parsed) return std::unexpected(fmt::format("JSON parse error: {}", parsed.error()));
  const json& root = *parsed;
  const json* items = root.is_object() ? at_pointer(root, "/data/node/items") : nullptr;
  if (items == nullptr) return std::unexpected(std::string("missing /data/node/items"));
  const json* has_next = at_pointer(*items, "/pageInfo/hasNextPage");
  const bool more = has_next != nullptr && has_next->is_boolean() && has_next->get<bool>();
  const json* nodes = member(*items, "nodes");
  if (nodes == nullptr || !nodes->is_array()) return std::unexpected(std::string("missing nodes array"));

  ProjectItemsPage page;
  page.rows.reserve(nodes->size());
  for (const json& node : *nodes) page.rows.push_back(read_row(node));
  if (more) page.next_cursor = text_of(at_pointer(*items, "/pageInfo/endCursor"));
  return page;
}

}  // namespace mw::github
