#include "app/actions/queue/queue_edits.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::actions {
namespace {

// The attempt of an earlier run happened at an unknown time: long enough ago
// that no back-off is left to wait out, only the look at the issue.
constexpr std::string_view kEarlierRun = "0";

}  // namespace

void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id) {
  auto unit = database.get_product_unit(product_id, serial_id);
  if (!unit) {
    logf("[queue_unit_state_edit] DB error reading unit {}: {}", serial_id, to_string(unit.error()));
    return;
  }
  if (!*unit) {
    logf("[queue_unit_state_edit] Unit {} not found", serial_id);
    return;
  }
  const UnitStateToQueue change{.unit = &**unit, .new_state = new_state, .assigned_card_id = assigned_card_id};
  queue_unit_state_edits(database, std::span(&change, 1));
}

void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes) {
  std::vector<NewPendingEdit> edits;
  std::vector<std::string_view> serials;                   // of `edits`, for their log lines
  std::optional<std::unordered_set<std::string>> creates;  // read once, for the first unit without an issue
  for (const UnitStateToQueue& change : changes) {
    const SerialInstance& unit = *change.unit;
    if (!unit.github_issue_number) {
      if (!creates)
        creates = database.entities_with_pending_edits(kUnitEntity).value_or(std::unordered_set<std::string>());
      if (creates->contains(unit_entity_id(unit.product_id, unit.serial_id)))
        logf("[queue_unit_state_edit] Unit {} has its issue create queued; the create carries its state",
             unit.serial_id);
      else
        logf("[queue_unit_state_edit] Unit {} has no github_issue_number — skipping GH write-back", unit.serial_id);
      continue;
    }
    edits.push_back(unit_state_edit(unit.serial_id, unit.product_id, change.new_state, change.assigned_card_id,
                                    *unit.github_issue_number));
    serials.push_back(unit.serial_id);
  }
  // Queued in one go: queuing them one by one would read the whole queue
  // once per unit.
  const std::vector<DbResult<void>> queued = database.enqueue_pending_edits(edits);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (!queued[i]) {
      logf("[queue_unit_state_edit] Failed to insert pending edit for {}: {}", serials[i],
           to_string(queued[i].error()));
    }
  }
  if (std::ranges::any_of(queued, [](const DbResult<void>& q) { return q.has_value(); })) wake_flusher();
}

void queue_stranded_notes(SqliteRepository& database) {
  auto notes = database.unposted_notes_on_issues();
  auto edits = database.list_pending_edits();
  if (!notes || !edits) {
    log_line("[flusher] Could not look for notes left unqueued");
    return;
  }
  // Any "SaveNote" edit, live or dead, already stands for its note: by row
  // id, or by content for edits queued before edits carried the row id.
  std::set<std::int64_t> rowids;
  std::map<std::string, std::multiset<std::string>, std::less<>> contents;
  for (const PendingEdit& edit : *edits) {
    if (edit.edit_type != kSaveNote) continue;
    auto target = read_save_note_target(edit.payload);
    if (!target) continue;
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
        by_content->second.erase(held);
        continue;
      }
    }
    if (database.queue_pending_edit(
            save_note_edit(stranded.card_id, stranded.note.content, stranded.issue_number, stranded.note.rowid),
            kEarlierRun)) {
      ++count;
    }
  }
  if (count > 0) logf("[flusher] Queued {} unposted notes left by an earlier run", count);
}

}  // namespace mw::actions
