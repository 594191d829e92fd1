#pragma once
// Reading one page of the project items query.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/project_client.h"
#include "integrations/http/listing.h"

namespace mw::github {

// The rows of one page and where the next page starts.
struct ProjectItemsPage {
  // The items read whole. A refused item leaves its reason here and the rest
  // of the page is read; a page that is itself unsound (GraphQL errors beside
  // its data, a page info of the wrong type, more items than asked for, a
  // next page without a cursor) keeps the items it read and says so.
  http::Listing<ProjectRow> items;
  // Set only when GitHub says another page follows, names its cursor, and
  // the page is sound enough to trust that.
  std::optional<std::string> next_cursor;
};

// The error is a text: "JSON parse error: {}", "missing /data/node/items" or
// "missing nodes array".
std::expected<ProjectItemsPage, std::string> parse_project_items_page(std::string_view json_text);

}  // namespace mw::github
