#include "app/actions/queue/issue_creates.h"

#include <functional>

#include <fmt/format.h>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

constexpr std::string_view kReadFailed = "SQLite read error: ";
constexpr std::string_view kWriteFailed = "SQLite write error: ";

std::string unit_issue_title(std::string_view product_name, std::string_view serial) {
  // A name and a serial each within their bounds may pass the title's, past
  // which the sub-issues listing would refuse the unit's issue.
  return bounds::cut_to(bounds::kIssueTitle, fmt::format("{} ({})", product_name, serial));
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

bool converge_product_issue(SqliteRepository& database, std::string_view product_id,
                            const github::CreatedIssue& issue) {
  auto stored = database.get_product(product_id);
  if (!stored || !*stored) return false;
  const Product& product = **stored;
  if (product_issue_body(product.product_id, product.image_url, product.shopify_product_url) == issue.body)
    return false;
  return queue_product_body_edit(database, product_id, "[flusher]");
}

bool converge_unit_issue(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                         const github::CreatedIssue& issue) {
  auto stored = database.get_product_unit(product_id, serial_id);
  if (!stored || !*stored || !(*stored)->github_issue_number) return false;
  const SerialInstance& unit = **stored;
  if (unit_issue_body(unit) == issue.body) return false;
  const NewPendingEdit row =
      unit_state_edit(unit.serial_id, unit.product_id, unit.state, unit.assigned_card_id, *unit.github_issue_number);
  if (auto queued = database.enqueue_pending_edit(row.entity_type, row.entity_id, row.edit_type, row.payload);
      !queued) {
    logf("[flusher] Failed to queue the unit issue body edit of {}: {}", serial_id, to_string(queued.error()));
    return false;
  }
  return true;
}

namespace {

// Stores the new issue's number and converges the create, in one
// transaction; the flusher is woken for what the convergence queued. Until
// the number is stored the issue's unsure mark stays, so the next attempt
// takes this issue instead of making another.
ApplyResult store_created_issue(SqliteRepository& database, const github::CreatedIssue& issue,
                                const std::function<DbResult<void>()>& store_number,
                                const std::function<bool()>& converge) {
  DbResult<void> numbered;
  bool queued = false;
  const auto committed = database.in_one_transaction([&] {
    numbered = store_number();
    if (numbered) queued = converge();
  });
  if (!committed) return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(committed.error())));
  if (!numbered) return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(numbered.error())));
  github::clear_unsure(issue.mark);
  if (queued) wake_flusher();
  return {};
}

}  // namespace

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
  return store_created_issue(
      database, *issue,
      [&] { return database.set_product_issue_number(product.product_id, static_cast<std::int64_t>(issue->number)); },
      [&] { return converge_product_issue(database, product.product_id, *issue); });
}

ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database) {
  auto unit = database.get_product_unit(create.product_id, create.serial_id);
  if (!unit) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(unit.error())));
  if (!*unit || (*unit)->github_issue_number) return {};
  auto product = database.get_product(create.product_id);
  if (!product) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(product.error())));
  if (!*product) return {};
  if (!(*product)->github_issue_number)
    return std::unexpected(local_failure(WriteStep::not_ready, "", "CreateUnitIssue: product has no GH Issue yet"));
  auto created =
      issues.create_unit_sub_issue(static_cast<std::uint64_t>(*(*product)->github_issue_number),
                                   unit_issue_title((*product)->name, create.serial_id), unit_issue_body(**unit));
  if (!created)
    return std::unexpected(gh_failure(WriteStep::github_write, "GH subissue create failed: ", created.error()));
  return store_created_issue(
      database, *created,
      [&] {
        return database.set_serial_issue_number(create.product_id, create.serial_id,
                                                static_cast<std::int64_t>(created->number));
      },
      [&] { return converge_unit_issue(database, create.product_id, create.serial_id, *created); });
}

}  // namespace mw::actions
