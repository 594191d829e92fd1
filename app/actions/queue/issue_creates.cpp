#include "app/actions/queue/issue_creates.h"

#include <fmt/format.h>

#include "app/actions/queue/queue_edits.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "platform/debug_form.h"

namespace mw::actions {
namespace {

constexpr std::string_view kReadFailed = "SQLite read error: ";
constexpr std::string_view kWriteFailed = "SQLite write error: ";

std::string unit_issue_title(std::string_view product_name, std::string_view serial) {
  return fmt::format("{} ({})", product_name, serial);
}

std::string unit_issue_body(const SerialInstance& unit) {
  return github::wrap_json_block(
      github::unit_issue_json(github::ProductUnitIssueBody{.serial_id = unit.serial_id,
                                                           .product_id = unit.product_id,
                                                           .state = unit.state,
                                                           .assigned_card_id = unit.assigned_card_id}));
}

}  // namespace

std::string product_issue_body(std::string_view product_id, const std::optional<std::string>& image_url,
                               const std::optional<std::string>& shopify_url) {
  return github::wrap_json_block(github::product_issue_json(github::ProductIssueBody{
      .product_id = std::string(product_id), .image_url = image_url, .shopify_product_url = shopify_url}));
}

ApplyResult create_queued_product_issue(const CreateProductIssue& create, const github::GhIssuesClient& issues,
                                        SqliteRepository& database) {
  auto stored = database.get_product(create.product_id);
  if (!stored) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(stored.error())));
  if (!*stored || (*stored)->github_issue_number) return {};
  const Product& product = **stored;
  auto issue = issues.create_product_issue(
      product.name, product_issue_body(product.product_id, product.image_url, product.shopify_product_url));
  if (!issue)
    return std::unexpected(gh_failure(WriteStep::github_write, "GH product issue create failed: ", issue.error()));
  const auto number = static_cast<std::int64_t>(issue->number);
  // Unstored, the mark stays: the next attempt takes this issue.
  if (auto numbered = database.set_product_issue_number(product.product_id, number); !numbered)
    return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(numbered.error())));
  github::clear_unsure(issue->mark);
  return {};
}

ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database) {
  auto unit = database.get_product_unit(create.product_id, create.serial_id);
  if (!unit) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(unit.error())));
  if (!*unit || (*unit)->github_issue_number) return {};
  const SerialInstance rendered = **unit;
  auto product = database.get_product(create.product_id);
  if (!product) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(product.error())));
  if (!*product) return {};
  if (!(*product)->github_issue_number)
    return std::unexpected(local_failure(WriteStep::not_ready, "", "CreateUnitIssue: product has no GH Issue yet"));
  auto created =
      issues.create_unit_sub_issue(static_cast<std::uint64_t>(*(*product)->github_issue_number),
                                   unit_issue_title((*product)->name, create.serial_id), unit_issue_body(rendered));
  if (!created)
    return std::unexpected(gh_failure(WriteStep::github_write, "GH subissue create failed: ", created.error()));
  const auto number = static_cast<std::int64_t>(created->number);
  // Unstored, the unit's mark stays: the next attempt takes this issue.
  if (auto stored = database.set_serial_issue_number(create.product_id, create.serial_id, number); !stored)
    return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(stored.error())));
  github::clear_unsure(created->mark);
  // Read after the number is stored: a save before it found no issue and
  // queued nothing, a save after it queues its own edit.
  auto now = database.get_product_unit(create.product_id, create.serial_id);
  if (now && *now && ((*now)->state != rendered.state || (*now)->assigned_card_id != rendered.assigned_card_id))
    queue_unit_state_edit(database, create.product_id, create.serial_id, (*now)->state, (*now)->assigned_card_id);
  return {};
}

}  // namespace mw::actions
