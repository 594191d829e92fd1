/*
 * Makes the GitHub issues of queued product and unit creates from the rows as stored at that
 * moment. Both creates run the same course: read the row, finish without a new issue when it is
 * gone or already numbered, call GitHub, then hand the new number to store_issue_number. An empty
 * success means the create has nothing left to do, while an error carries the step that failed.
 */
#include "app/actions/queue/issue_creates.h"

#include <fmt/format.h>

#include "app/actions/queue/issue_numbers.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "integrations/github/issue_bodies.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

constexpr std::string_view kReadFailed = "SQLite read error: ";
constexpr std::string_view kWriteFailed = "SQLite write error: ";

// Product "Lamp" with serial "A7" gives "Lamp (A7)"; the bound applies to the whole text, not to
// the name alone.
std::string unit_issue_title(std::string_view product_name, std::string_view serial) {
  // A name and a serial each within their bounds may pass the title's, past
  // which the sub-issues listing would refuse the unit's issue.
  return bounds::cut_to(bounds::kIssueTitle, fmt::format("{} ({})", product_name, serial));
}

// The number is stored through the one door, which converges the create;
// until then the issue's unsure mark stays, so the next attempt takes this
// issue instead of making another.
ApplyResult store_created_issue(SqliteRepository& database, const RevisionKey& row, const github::CreatedIssue& issue) {
  // A failure here comes after GitHub has already made the issue, so it is reported as a failed
  // store step and not as a failed GitHub write.
  if (auto stored = store_issue_number(database, row, as_read(issue)); !stored)
    return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(stored.error())));
  return {};
}

}  // namespace

std::string unit_issue_body(const SerialInstance& unit) {
  return github::wrap_json_block(
      github::unit_issue_json(github::ProductUnitIssueBody{.serial_id = unit.serial_id,
                                                           .product_id = unit.product_id,
                                                           .state = unit.state,
                                                           .assigned_card_id = unit.assigned_card_id}));
}

// Takes the single fields instead of a Product, so a caller needs no full record to render the
// body.
std::string product_issue_body(std::string_view product_id, const std::optional<std::string>& image_url,
                               const std::optional<std::string>& shopify_url) {
  return github::wrap_json_block(github::product_issue_json(github::ProductIssueBody{
      .product_id = std::string(product_id), .image_url = image_url, .shopify_product_url = shopify_url}));
}

ApplyResult create_queued_product_issue(const CreateProductIssue& create, const github::GhIssuesClient& issues,
                                        SqliteRepository& database) {
  auto stored = database.get_product(create.product_id);
  if (!stored) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(stored.error())));
  // The product was removed after its create was queued: this counts as success, since a retry
  // could never find anything to make.
  if (!*stored) return {};
  const Product& product = **stored;
  // Creating again would leave the product with two issues, so the existing one gets a body edit
  // instead.
  if (product.github_issue_number) {
    (void)queue_product_body_edit(database, product.product_id, "[flusher]");
    wake_flusher();
    return {};
  }
  // The row read above may be outdated once this call returns. The body sent here is the earlier
  // state, and the door compares the issue with the store afterwards.
  auto issue = issues.create_product_issue(
      product.name, product_issue_body(product.product_id, product.image_url, product.shopify_product_url));
  if (!issue)
    return std::unexpected(gh_failure(WriteStep::github_write, "GH product issue create failed: ", issue.error()));
  return store_created_issue(database, RevisionKey::product(product.product_id), *issue);
}

// The checks run from the unit to its product, and all of them precede the GitHub call, so a
// create that cannot go ahead leaves nothing behind there.
ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database) {
  auto unit = database.get_product_unit(create.product_id, create.serial_id);
  if (!unit) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(unit.error())));
  if (!*unit) return {};
  // The state and card come from the row just read, not from the queued create, which supplies
  // only the two ids.
  if ((*unit)->github_issue_number) {
    queue_unit_state_edit(database, create.product_id, create.serial_id, (*unit)->state, (*unit)->assigned_card_id);
    return {};
  }
  auto product = database.get_product(create.product_id);
  if (!product) return std::unexpected(local_failure(WriteStep::store, kReadFailed, to_string(product.error())));
  if (!*product) return {};
  // The sub-issue needs its parent's number. This is an error and not a success because the
  // product's own create may still supply it, and a later attempt then passes this check.
  if (!(*product)->github_issue_number)
    return std::unexpected(local_failure(WriteStep::not_ready, "", "CreateUnitIssue: product has no GH Issue yet"));
  // The parent number was checked just above, so the dereference holds; the cast only fits the
  // client's unsigned parameter.
  auto created =
      issues.create_unit_sub_issue(static_cast<std::uint64_t>(*(*product)->github_issue_number),
                                   unit_issue_title((*product)->name, create.serial_id), unit_issue_body(**unit));
  if (!created)
    return std::unexpected(gh_failure(WriteStep::github_write, "GH subissue create failed: ", created.error()));
  return store_created_issue(database, RevisionKey::unit(create.product_id, create.serial_id), *created);
}

}  // namespace mw::actions
