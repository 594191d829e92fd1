#include "app/actions/product_actions.h"

#include "integrations/github/issue_bodies.h"

namespace mw {

std::expected<std::int64_t, ProductIssueRefusal> create_product_issue(const github::SharedIssuesClient& issues,
                                                                      std::string_view product_id,
                                                                      std::string_view name,
                                                                      const std::optional<std::string>& shopify_url) {
  if (!issues) return std::unexpected(ProductIssueRefusal(std::in_place_index<0>, issues.error()));
  const std::string body = github::wrap_json_block(github::product_issue_json(github::ProductIssueBody{
      .product_id = std::string(product_id), .image_url = std::nullopt, .shopify_product_url = shopify_url}));
  auto issue = (*issues)->create_product_issue(name, body);
  if (!issue) return std::unexpected(ProductIssueRefusal(std::in_place_index<1>, std::move(issue.error())));
  return static_cast<std::int64_t>(issue->number);
}

}  // namespace mw
