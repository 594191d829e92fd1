/*
 * Moves notes both ways between the database and a card's issue. Outgoing, the unposted notes are
 * read, those a queued edit will post are set aside, and the rest are posted and marked one by
 * one. Incoming, the worker runs the refresh, which reads the issue number and the ids already
 * posted, lists the comments, and hands both to a single upsert. The in-flight set is shared
 * between threads, so its methods take its mutex.
 */
#include "app/sync/note_sync.h"

#include <algorithm>
#include <span>
#include <vector>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "integrations/github/issue_bodies.h"
#include "platform/log.h"

namespace mw::sync {
namespace {

// The notes of the card that a live "SaveNote" edit will post: by row id, or
// by content for edits queued before edits carried the row id.
struct QueuedNotes {
  std::vector<std::int64_t> rowids;
  std::vector<std::string> contents;

  // A row id picks out one note, while a content entry holds back every note of the card with that
  // same text.
  bool holds(const UnsyncedNote& note) const {
    return std::ranges::find(rowids, note.rowid) != rowids.end() ||
           std::ranges::find(contents, note.content) != contents.end();
  }
};

QueuedNotes queued_notes(SqliteRepository& database, std::string_view card_id) {
  QueuedNotes queued;
  auto edits = database.list_pending_edits();
  if (!edits) {
    logf("[sync] Failed to read queued notes for {}: {}", card_id, debug_form(edits.error()));
    return queued;
  }
  for (const PendingEdit& edit : *edits) {
    // An edit that has used up its retries does not count as queued, so its note is posted by the
    // sync instead of waiting on it.
    if (edit.edit_type != actions::kSaveNote || edit.entity_type != actions::kCardEntity || edit.entity_id != card_id ||
        edit.retry_count >= kPendingEditMaxRetries) {
      continue;
    }
    auto target = actions::read_save_note_target(edit.payload);
    if (!target) continue;
    // The row id wins when the payload has one; content is used only without it, so a newer edit
    // does not also hold back other notes with equal text.
    if (target->note_rowid) {
      queued.rowids.push_back(*target->note_rowid);
    } else if (target->content) {
      queued.contents.push_back(std::move(*target->content));
    }
  }
  return queued;
}

}  // namespace

// The check and the insert are one step under the lock, so of two callers racing for the same card
// only one gets true. Each true needs a later finish, or the card stays blocked.
bool NotesInFlight::try_begin(std::string_view card_id) {
  std::lock_guard lock(mutex);
  return card_ids.emplace(card_id).second;
}

// An id that is not in the set is ignored.
void NotesInFlight::finish(std::string_view card_id) {
  std::lock_guard lock(mutex);
  if (auto it = card_ids.find(card_id); it != card_ids.end()) card_ids.erase(it);
}

void sync_unposted_notes(const github::GhIssuesClient& issues, SqliteRepository& database, std::string_view card_id,
                         std::int64_t issue_number) {
  auto notes = database.unsynced_notes_for_card(card_id);
  if (!notes) {
    logf("[sync] Failed to read unsynced notes for {}: {}", card_id, debug_form(notes.error()));
    return;
  }
  if (notes->empty()) return;
  const QueuedNotes queued = queued_notes(database, card_id);
  for (const UnsyncedNote& note : *notes) {
    if (queued.holds(note)) continue;  // the flusher posts it and marks it
    auto posted =
        issues.add_comment(static_cast<std::uint64_t>(issue_number), github::format_note_comment(note.content));
    if (!posted) {
      logf("[sync] Failed to post note comment for {} (rowid {}): {}", card_id, note.rowid, debug_form(posted.error()));
      // Going on would put later notes on the issue ahead of this one. The rest stay unposted in
      // the store.
      return;
    }
    // Marked only after the post succeeded, so a failed post leaves the note among the unposted.
    if (auto marked = database.mark_note_synced(note.rowid, today_date()); !marked) {
      logf("[sync] Failed to mark note synced (rowid {}): {}", note.rowid, debug_form(marked.error()));
    }
  }
}

// The arguments are taken by value so that the thread shares ownership of what it uses, even if
// the starter lets go first.
void notes_fetch_worker(std::string card_id, std::shared_ptr<SqliteRepository> database,
                        std::shared_ptr<NotesInFlight> in_flight, std::function<void()> on_done,
                        std::shared_ptr<const github::GhIssuesClient> issues) {
  if (auto refreshed = refresh_notes_from_issue(*database, card_id, issues.get()); !refreshed) {
    logf("[notes-fetch] {}: {}", card_id, refreshed.error());
  }
  // Comes before the callback, so on_done can already begin another refresh of the same card. A
  // failed refresh gets here too, as its error is only logged.
  in_flight->finish(card_id);
  if (on_done) on_done();
}

std::expected<void, std::string> refresh_notes_from_issue(SqliteRepository& database, std::string_view card_id,
                                                          const github::GhIssuesClient* issues) {
  if (!issues) return {};
  auto issue_number = database.read_card_issue_number(card_id);
  if (!issue_number) return std::unexpected("read_card_issue_number: " + debug_form(issue_number.error()));
  // The outer result tells a failed read, the inner one a card that has no issue yet, which counts
  // as success.
  if (!*issue_number) return {};
  // Read before GitHub is asked: only these can the listing show, so only
  // these may go for missing from it. A note posted while it is read stays.
  auto posted_before = database.posted_note_ids(card_id);
  if (!posted_before) return std::unexpected("posted_note_ids: " + debug_form(posted_before.error()));
  auto remote = issues->list_issue_comments(static_cast<std::uint64_t>(**issue_number));
  if (!remote) return std::unexpected("list_issue_comments: " + debug_form(remote.error()));
  std::vector<Note> notes;
  notes.reserve(remote->rows.size());
  for (github::RemoteNote& note : remote->rows) {
    notes.push_back(
        {.note_date = std::move(note.note_date), .content = std::move(note.content), .author = std::move(note.author)});
  }
  // A view into posted_before, not a copy. With 4 and 7 posted before the listing, a whole listing
  // offers both for removal and a partial one offers neither; a note 9 posted meanwhile is in
  // neither case among them.
  std::span<const std::int64_t> removable = *posted_before;
  if (!remote->whole()) {
    logf("[notes-fetch] Notes of {} left out of the issue's listing, so none is removed: {}", card_id,
         http::left_out_summary(remote->left_out));
    removable = {};
  }
  // Runs for an empty listing too, since a whole listing without comments still has to pass on the
  // removable ids.
  if (auto upserted = database.upsert_notes_for_card(card_id, notes, removable); !upserted) {
    return std::unexpected("upsert_notes_for_card: " + debug_form(upserted.error()));
  }
  return {};
}

}  // namespace mw::sync
