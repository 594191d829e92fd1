#pragma once
// Reading one page of the project items query.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/github/project_client.h"

namespace mw::github {

// The rows of one page and where the next page starts.
struct ProjectItemsPage {
  std::vector<ProjectRow> rows;
  // Set only when GitHub says another page follows and names its cursor.
  std::optional<std::string> next_cursor;
};

// The error is a text: "JSON parse error: {}", "missing /data/node/items" or
// "missing nodes array".
std::expected<ProjectItemsPage, std::string> parse_project_items_page(std::string_view json_text);

}  // namespace mw::github
