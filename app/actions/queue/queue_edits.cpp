/*
 * Builds pending edits for units, notes, products and recipients and stores them in the queue
 * through `SqliteRepository`. The rows come from the payload helpers, so entity ids and JSON are
 * settled there, while the checks and the attempt time are settled here. Failures are reported in
 * different ways: unit state edits only log them, the product functions log a failed insert and
 * return an empty or false result, and the note, unit create and recipient functions hand the
 * error back. Only the unit state path wakes the flusher itself.
 */
#include "app/actions/queue/queue_edits.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "app/actions/queue/issue_creates.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::actions {
namespace {

// The attempt of an earlier run happened at an unknown time: long enough ago
// that no back-off is left to wait out, only the look at the issue.
constexpr std::string_view kEarlierRun = "0";

// With `tried_now` the row is stored with the current time as its attempt time; without it, the
// row records no attempt.
DbResult<std::int64_t> queue_edit(SqliteRepository& database, const NewPendingEdit& row, bool tried_now) {
  const std::optional<std::string> tried_at =
      tried_now ? std::optional<std::string>(now_unix_secs_text()) : std::nullopt;
  return database.queue_pending_edit(row, tried_at);
}

}  // namespace

void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id) {
  auto unit = database.get_product_unit(product_id, serial_id);
  if (!unit) {
    logf("[queue_unit_state_edit] DB error reading unit {}: {}", serial_id, to_string(unit.error()));
    return;
  }
  // The read itself worked but found no such unit, a case kept apart from the database error
  // above.
  if (!*unit) {
    logf("[queue_unit_state_edit] Unit {} not found", serial_id);
    return;
  }
  // Holds a pointer into `unit` and views of the arguments, which is fine because the batch call
  // finishes before any of them goes away.
  const UnitStateToQueue change{.unit = &**unit, .new_state = new_state, .assigned_card_id = assigned_card_id};
  queue_unit_state_edits(database, std::span(&change, 1));
}

// Each `unit` pointer must be non-null and stay valid for the whole call, since `serials` keeps
// views into those units.
void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes) {
  std::vector<NewPendingEdit> edits;
  std::vector<std::string_view> serials;                   // of `edits`, for their log lines
  std::optional<std::unordered_set<std::string>> creates;  // read once, for the first unit without an issue
  for (const UnitStateToQueue& change : changes) {
    const SerialInstance& unit = *change.unit;
    if (!unit.github_issue_number) {
      // A failed read counts as an empty set and is not tried again. That only alters the log
      // line, as the unit is skipped either way.
      if (!creates)
        creates = database.entities_with_pending_edits(kUnitEntity).value_or(std::unordered_set<std::string>());
      if (creates->contains(unit_entity_id(unit.product_id, unit.serial_id)))
        logf("[queue_unit_state_edit] Unit {} has its issue create queued; the create converges to its state",
             unit.serial_id);
      else
        logf("[queue_unit_state_edit] Unit {} has no github_issue_number — skipping GH write-back", unit.serial_id);
      continue;
    }
    // Pushed together with its serial so that both lists share an index. For units A, B without an
    // issue, and C, the edits are A and C, and `serials[1]` is C.
    edits.push_back(unit_state_edit(unit.serial_id, unit.product_id, change.new_state, change.assigned_card_id,
                                    *unit.github_issue_number));
    serials.push_back(unit.serial_id);
  }
  // Queued in one go: queuing them one by one would read the whole queue
  // once per unit.
  const std::vector<DbResult<void>> queued = database.enqueue_pending_edits(edits);
  // Relies on one result per edit, in the order given. One failure is logged and does not stop the
  // rest.
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (!queued[i]) {
      logf("[queue_unit_state_edit] Failed to insert pending edit for {}: {}", serials[i],
           to_string(queued[i].error()));
    }
  }
  // One wake for the whole batch, and none when every insert failed or every unit was skipped.
  if (std::ranges::any_of(queued, [](const DbResult<void>& q) { return q.has_value(); })) wake_flusher();
}

DbResult<std::int64_t> queue_save_note(SqliteRepository& database, std::string_view card_id, std::string_view content,
                                       std::optional<std::int64_t> issue_number, std::int64_t note_rowid,
                                       bool tried_now) {
  return queue_edit(database, save_note_edit(card_id, content, issue_number, note_rowid), tried_now);
}

bool queue_product_body_edit(SqliteRepository& database, std::string_view product_id, std::string_view tag) {
  auto read = database.get_product(product_id);
  // A failed read, an unknown product and a product without an issue all return false with no log
  // line.
  if (!read || !*read || !(*read)->github_issue_number) return false;
  const Product& product = **read;
  // The body is fixed from the product as stored now, so a later change to the product needs
  // another edit. A `CreateProductIssue` carries only the id.
  const NewPendingEdit row = pending_row(
      product.product_id, UpdateProductBody{.issue_number = *product.github_issue_number,
                                            .body = product_issue_body(product.product_id, product.image_url,
                                                                       product.shopify_product_url)});
  if (auto edit = database.enqueue_pending_edit(row.entity_type, row.entity_id, row.edit_type, row.payload); !edit) {
    logf("{} Failed to queue the product issue body edit: {}", tag, to_string(edit.error()));
    return false;
  }
  return true;
}

std::optional<std::int64_t> queue_product_issue_create(SqliteRepository& database, std::string_view product_id,
                                                       std::string_view tag) {
  // The payload will hold nothing but the id, so a product that is not stored is turned away
  // before anything is queued.
  if (auto stored = database.get_product(product_id); !stored || !*stored) return std::nullopt;
  auto queued = queue_edit(database, pending_row({}, CreateProductIssue{std::string(product_id)}), true);
  if (!queued) {
    logf("{} Failed to queue the product's GH Issue: {}", tag, to_string(queued.error()));
    return std::nullopt;
  }
  return *queued;
}

DbResult<std::int64_t> queue_unit_issue_create(SqliteRepository& database, std::string_view product_id,
                                               std::string_view serial_id, bool tried_now) {
  // Unlike the product's create, this does not look up the unit first, and the caller chooses
  // whether an attempt is recorded.
  return queue_edit(
      database,
      pending_row({}, CreateUnitIssue{.product_id = std::string(product_id), .serial_id = std::string(serial_id)}),
      tried_now);
}

DbResult<std::int64_t> queue_recipient_field_edit(SqliteRepository& database, const UpdateRecipientField& edit) {
  return queue_edit(database, pending_row({}, edit), true);
}

DbResult<std::int64_t> queue_recipient_field_send(SqliteRepository& database, const SendRecipientField& send) {
  return queue_edit(database, pending_row({}, send), true);
}

std::expected<std::int64_t, std::string> queue_recipient_create(SqliteRepository& database,
                                                                const CreateRecipientItem& create) {
  // All three checks run before the write, so a refused create leaves the queue untouched.
  if (create.project_id.empty()) return std::unexpected(std::string("GitHub project not configured"));
  // The name is the item's "Title": the project read would refuse the item
  // for a longer one, and for a longer address.
  if (!bounds::within(bounds::kTitle, create.name)) return std::unexpected(bounds::too_long(bounds::kTitle));
  // A create without an address skips this check.
  if (create.customer_url && !bounds::within(bounds::kShopifyProfileUrl, *create.customer_url))
    return std::unexpected(bounds::too_long(bounds::kShopifyProfileUrl));
  auto queued = queue_edit(database, pending_row({}, create), true);
  if (!queued) return std::unexpected(fmt::format("SQLite write error: {}", debug_form(queued.error())));
  return *queued;
}

void queue_stranded_notes(SqliteRepository& database) {
  auto notes = database.unposted_notes_on_issues();
  auto edits = database.list_pending_edits();
  // Both lists are needed. Without the edits, every unposted note would look unqueued and could be
  // queued a second time.
  if (!notes || !edits) {
    log_line("[flusher] Could not look for notes left unqueued");
    return;
  }
  // Any "SaveNote" edit, live or dead, already stands for its note: by row
  // id, or by content for edits queued before edits carried the row id.
  std::set<std::int64_t> rowids;
  // Card id to note texts, counted with repeats: if a card has two notes "ok" and one older edit
  // "ok", the edit covers one note and the other is queued.
  std::map<std::string, std::multiset<std::string>, std::less<>> contents;
  for (const PendingEdit& edit : *edits) {
    if (edit.edit_type != kSaveNote) continue;
    auto target = read_save_note_target(edit.payload);
    if (!target) continue;
    // The content is recorded only when there is no row id. Otherwise an edit tied to one note
    // would also hide another note with the same text.
    if (target->note_rowid) {
      rowids.insert(*target->note_rowid);
    } else if (target->content) {
      contents[edit.entity_id].insert(std::move(*target->content));
    }
  }
  std::size_t count = 0;
  for (const UnpostedIssueNote& stranded : *notes) {
    if (text::trim(stranded.note.content).empty() || rowids.contains(stranded.note.rowid)) continue;
    if (auto by_content = contents.find(stranded.card_id); by_content != contents.end()) {
      if (auto held = by_content->second.find(stranded.note.content); held != by_content->second.end()) {
        // Erasing through the iterator uses up one copy; erasing by value would drop all equal
        // texts and leave their other notes unqueued.
        by_content->second.erase(held);
        continue;
      }
    }
    // The row id goes into the new edit, so the next run recognises this note by id and does not
    // queue it again. A failed insert is simply not counted.
    if (database.queue_pending_edit(
            save_note_edit(stranded.card_id, stranded.note.content, stranded.issue_number, stranded.note.rowid),
            kEarlierRun)) {
      ++count;
    }
  }
  if (count > 0) logf("[flusher] Queued {} unposted notes left by an earlier run", count);
}

}  // namespace mw::actions
