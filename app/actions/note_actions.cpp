#include "app/actions/note_actions.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "app/actions/pending_edit_flusher.h"
#include "app/actions/pending_edit_payloads.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::actions {
namespace {

NewPendingEdit save_note_edit(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::int64_t rowid) {
  return {std::string(kCardEntity), std::string(card_id), std::string(kSaveNote),
          save_note_payload(card_id, content, issue_number, rowid)};
}

// The attempt of an earlier run happened at an unknown time: long enough ago
// that no back-off is left to wait out, only the look at the issue.
constexpr std::string_view kEarlierRun = "0";

}  // namespace

DbResult<StoredNote> store_note_with_edit(SqliteRepository& database, std::string_view card_id, const Note& note,
                                          bool post, bool try_now) {
  StoredNote stored;
  std::optional<DbError> failed;
  bool wake = false;
  auto committed = database.in_one_transaction([&] {
    auto rowid = database.insert_note(card_id, note);
    if (!rowid) {
      failed = std::move(rowid.error());
      return;
    }
    stored.rowid = *rowid;
    if (!post) return;
    auto card = database.get_card(card_id);
    if (!card) {
      logf("[note-sync] Failed to read cards: {}", debug_form(card.error()));
      return;  // stored unposted: the next start queues it
    }
    if (*card && (*card)->is_unassigned) {
      logf("[note-sync] {} is unassigned, note kept locally", card_id);
      return;
    }
    const std::optional<std::int64_t> issue = *card ? (*card)->github_issue_number : std::nullopt;
    const bool tried = try_now && issue.has_value();
    const std::string now = now_unix_secs_text();
    auto queued = database.queue_pending_edit(save_note_edit(card_id, note.content, issue, *rowid),
                                              tried ? std::optional<std::string_view>(now) : std::nullopt);
    if (!queued) {
      logf("[note-sync] Failed to queue SaveNote for {}: {}", card_id, debug_form(queued.error()));
      return;
    }
    if (tried) {
      stored.first_try = *queued;
      stored.issue_number = *issue;
    } else {
      wake = true;
      logf("[note-sync] No issue number for {}, queued SaveNote", card_id);
    }
  });
  if (!committed) return std::unexpected(std::move(committed.error()));
  if (failed) return std::unexpected(std::move(*failed));
  if (wake) wake_flusher();
  return stored;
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
