#include "app/actions/queue/issue_numbers.h"

#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/queue/issue_creates.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/queue/queue_edits.h"
#include "integrations/github/unsure_writes.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

// A product's and a unit's titles are their names, which no save changes:
// only their bodies can differ.
bool converge_product(SqliteRepository& database, std::string_view product_id, const IssueAsRead& issue) {
  auto stored = database.get_product(product_id);
  if (!stored || !*stored) return false;
  const Product& product = **stored;
  if (product_issue_body(product.product_id, product.image_url, product.shopify_product_url) == issue.body)
    return false;
  return queue_product_body_edit(database, product_id, "[flusher]");
}

bool converge_unit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                   const IssueAsRead& issue) {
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

// The row's queued create is settled: its number is stored, so it has
// nothing left to make. A failed delete leaves a create that finds the
// number and only queues the body edit (issue_creates.h).
void settle_create(SqliteRepository& database, std::string_view entity_type, const std::string& entity_id,
                   std::string_view edit_type) {
  if (auto settled = database.delete_pending_edits_of(entity_type, entity_id, edit_type); !settled)
    logf("[flusher] Failed to settle the queued {} of {}: {}", edit_type, entity_id, to_string(settled.error()));
}

}  // namespace

IssueAsRead as_read(const github::CreatedIssue& issue) {
  return {
      .number = static_cast<std::int64_t>(issue.number), .title = issue.title, .body = issue.body, .mark = issue.mark};
}

DbResult<bool> store_issue_number(SqliteRepository& database, const RevisionKey& row, const IssueAsRead& issue) {
  DbResult<void> numbered;
  bool queued = false;
  const auto committed = database.in_one_transaction([&] {
    switch (row.kind) {
      case RevisionKey::Kind::Product:
        numbered = database.set_product_issue_number(row.id, issue.number);
        if (!numbered) return;
        queued = converge_product(database, row.id, issue);
        settle_create(database, kProductEntity, row.id, kCreateProductIssue);
        return;
      case RevisionKey::Kind::Unit:
        numbered = database.set_serial_issue_number(row.id, row.part, issue.number);
        if (!numbered) return;
        queued = converge_unit(database, row.id, row.part, issue);
        settle_create(database, kUnitEntity, unit_entity_id(row.id, row.part), kCreateUnitIssue);
        return;
      case RevisionKey::Kind::Card:
        // A card's issue is made by the sync itself, never queued.
        numbered = database.set_card_issue_number(row.id, issue.number);
        if (!numbered) return;
        queued = converge_card_issue(database, row.id, issue.title, issue.body);
        return;
      case RevisionKey::Kind::RecipientField:
      case RevisionKey::Kind::UnitState:
        break;
    }
    numbered = std::unexpected(DbError{.message = "no issue number for this kind of row"});
  });
  if (!committed) return std::unexpected(committed.error());
  if (!numbered) return std::unexpected(numbered.error());
  // Until the number is stored the mark stays: a quit or a failed store
  // leaves it, and the next attempt takes this issue instead of making
  // another.
  if (!issue.mark.empty()) github::clear_unsure(issue.mark);
  if (queued) wake_flusher();
  return queued;
}

}  // namespace mw::actions
