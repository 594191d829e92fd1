#include "integrations/github/project_items_page.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "integrations/github/graphql_answer.h"
#include "integrations/http/json_read.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::github {
namespace {

using nlohmann::json;

// What the items query asks for: 100 items a page, each with its first 100
// field values. One more node is kept than asked for, so a longer page or
// value list is seen for what it is rather than cut quietly; the one cap
// serves both lists, which GitHub names alike.
constexpr std::size_t kItemsPerPage = 100;
constexpr std::size_t kValuesPerItem = 100;
static_assert(kValuesPerItem <= kItemsPerPage);
constexpr http::ListCap kPageCaps[] = {{"nodes", kItemsPerPage + 1}};

template <class T>
using Read = std::expected<T, std::string>;

// The value of one field value node: its "text", else "name", else "url"
// member, whichever is present first. A null one counts as no value, and the
// next is not consulted; one of another type fails the item.
Read<std::optional<std::string>> field_value(const json& node) {
  for (const char* key : {"text", "name", "url"}) {
    const auto it = node.find(key);
    if (it == node.end()) continue;
    if (it->is_null()) return std::nullopt;
    return http::text_member(node, key);
  }
  return std::nullopt;
}

// One field value into `row`; values of the kinds the query does not name
// come as empty objects and are skipped, and so is the value of a field the
// program does not read (bounds::kProjectFields), unlooked at: a long "Notes"
// column of the project, or one of a type of its own, must not refuse the
// recipient's item and with it every sync.
Read<void> read_field_value(const json& value, ProjectRow& row) {
  auto field = http::object_member(value, "field");
  if (!field) return std::unexpected(field.error());
  std::optional<std::string> name;
  if (*field != nullptr) {
    auto read = http::text_member(**field, "name");
    if (!read) return std::unexpected(read.error());
    name = std::move(*read);
  }
  if (!name || !bounds::project_field(*name)) return {};
  auto text = field_value(value);
  if (!text) return std::unexpected(text.error());
  auto color = http::text_member(value, "color");
  if (!color) return std::unexpected(color.error());
  if (!*text) return {};
  if (*color) row.fields[*name + "_color"] = std::move(**color);
  row.fields[*name] = std::move(**text);
  return {};
}

// Whether an item's field values go on past those the page holds: GitHub
// says so in their page info, and a list longer than asked is cut too.
Read<bool> values_cut(const json& field_values, std::size_t held) {
  if (held > kValuesPerItem) return true;
  auto info = http::object_member(field_values, "pageInfo");
  if (!info) return std::unexpected(info.error());
  if (*info == nullptr) return false;
  auto more = http::bool_member(**info, "hasNextPage");
  if (!more) return std::unexpected(more.error());
  return more->value_or(false);
}

// One item whole: its id a text, every field value of the types asked for.
// A later value of the same field replaces the earlier one.
Read<ProjectRow> read_row(const json& node) {
  if (!node.is_object()) return std::unexpected(std::string("the item is not an object"));
  ProjectRow row;
  auto id = http::text_member(node, "id");
  if (!id) return std::unexpected(id.error());
  if (!*id) return std::unexpected(std::string("the item has no id"));
  // The id is stored as the recipient's and sent back with every field write,
  // by the sync and by a create that looks for its item first: one that can
  // pass for another id is refused here, for every reader of the listing.
  if (!ids::is_usable_id(**id)) {
    return std::unexpected(std::string("the item id holds a control, format or separator character"));
  }
  row.item_id = std::move(**id);
  auto field_values = http::object_member(node, "fieldValues");
  if (!field_values) return std::unexpected(field_values.error());
  if (*field_values == nullptr) return row;
  auto values = http::array_member(**field_values, "nodes");
  if (!values) return std::unexpected(values.error());
  // An item whose values were cut may lack the very field that files its
  // orders under it: it is not read whole, so it is refused.
  auto cut = values_cut(**field_values, *values ? (*values)->size() : 0);
  if (!cut) return std::unexpected(cut.error());
  if (*cut) return std::unexpected(fmt::format("it holds more than the {} field values asked for", kValuesPerItem));
  if (*values == nullptr) return row;
  for (const json& value : **values) {
    if (auto read = read_field_value(value, row); !read) return std::unexpected(read.error());
  }
  return row;
}

// The next page's cursor as the page info gives it, or why the page cannot
// be trusted to say: a `hasNextPage` that is no boolean, an `endCursor` that
// is no text, a next page without a cursor.
Read<std::optional<std::string>> next_cursor(const json& items) {
  auto info = http::object_member(items, "pageInfo");
  if (!info) return std::unexpected(info.error());
  if (*info == nullptr) return std::nullopt;
  auto more = http::bool_member(**info, "hasNextPage");
  if (!more) return std::unexpected(more.error());
  auto cursor = http::text_member(**info, "endCursor");
  if (!cursor) return std::unexpected(cursor.error());
  if (!more->value_or(false)) return std::nullopt;
  if (!*cursor) return std::unexpected(std::string("a next page without a cursor"));
  return std::move(*cursor);
}

}  // namespace

std::expected<ProjectItemsPage, std::string> parse_project_items_page(std::string_view json_text) {
  auto parsed = http::parse_json(json_text, {.caps = kPageCaps});
  if (!parsed) return std::unexpected(fmt::format("JSON parse error: {}", parsed.error()));
  const json& root = *parsed;
  const json* items = http::member_at(root, {"data", "node", "items"});
  if (items == nullptr || !items->is_object()) return std::unexpected(std::string("missing /data/node/items"));
  const json* nodes = http::member_at(*items, {"nodes"});
  if (nodes == nullptr || !nodes->is_array()) return std::unexpected(std::string("missing nodes array"));

  ProjectItemsPage page;
  // The page's own faults: its items are read all the same, but it names no
  // next page that could be trusted, so the listing ends here, not whole.
  bool sound = true;
  if (auto errors = graphql_errors(root)) {
    page.items.leave_out(std::move(*errors));
    sound = false;
  }
  auto cursor = next_cursor(*items);
  if (!cursor) {
    page.items.leave_out(fmt::format("the page info was unreadable: {}", cursor.error()));
    sound = false;
  }
  if (nodes->size() > kItemsPerPage) {
    page.items.leave_out(fmt::format("a page held more than the {} items asked for", kItemsPerPage));
    sound = false;
  }
  const std::size_t kept = std::min(nodes->size(), kItemsPerPage);
  page.items.rows.reserve(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    const json& node = (*nodes)[i];
    auto row = read_row(node);
    if (!row) {
      const std::string id = log_id(http::non_empty_text(node, {"id"}).value_or("(no id)"));
      logf("[gh-cli] Refusing project item {}: {}", id, row.error());
      page.items.leave_out(fmt::format("refused item {}: {}", id, row.error()));
      continue;
    }
    page.items.rows.push_back(std::move(*row));
  }
  if (sound && cursor) page.next_cursor = std::move(*cursor);
  return page;
}

}  // namespace mw::github
