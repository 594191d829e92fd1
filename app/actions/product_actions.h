#pragma once
// Creating a new product's GitHub issue: one creation for the add-product
// form and the lookup's "create product", each of which keeps its own log
// lines and stores the number by its own rule. Runs on a worker thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "integrations/github/issues_client.h"

namespace mw {

// Why no issue was created: the issues client could not be had (its error
// text), or GitHub refused the issue.
using ProductIssueRefusal = std::variant<std::string, github::GhIssuesError>;

// Creates the "mw-product" issue of the product: titled with its name, its
// body the product's JSON block (its id and Shopify URL, no image yet). The
// new issue's number; nothing is logged or stored.
std::expected<std::int64_t, ProductIssueRefusal> create_product_issue(const github::SharedIssuesClient& issues,
                                                                      std::string_view product_id,
                                                                      std::string_view name,
                                                                      const std::optional<std::string>& shopify_url);

}  // namespace mw
