/*
 * Saves a user's note and gets it posted as a comment on the card's issue. store_note_with_edit
 * writes the note and its queued edit in one transaction and reports whether a first post should
 * follow; save_note then hands that result to post_note_worker, which runs the post on a worker
 * and logs how it went. Edits that get no first try are left to the flusher. A failure after the
 * note is inserted does not fail the save, it only leaves a log line.
 */
#include "app/actions/note_actions.h"

#include <string>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "integrations/github/issue_bodies.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::actions {

DbResult<StoredNote> store_note_with_edit(SqliteRepository& database, std::string_view card_id, const Note& note,
                                          bool post, bool try_now) {
  StoredNote stored;
  std::optional<DbError> failed;
  bool wake = false;
  auto committed = database.in_one_transaction([&] {
    auto rowid = database.insert_note(card_id, note);
    // A failed insert is passed out through `failed`, as the transaction body returns nothing; the
    // later failures in this body are only logged, so the caller still gets the row id.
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
    // With `try_now` and issue 12, the edit is queued as tried and its id returned for the first
    // post. With `try_now` and no issue it is queued untried and the flusher is woken instead.
    const bool tried = try_now && issue.has_value();
    auto queued = queue_save_note(database, card_id, note.content, issue, *rowid, tried);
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
  // Waits until the commit has succeeded, since a flusher woken inside the transaction could look
  // before the edit is visible.
  if (wake) wake_flusher();
  return stored;
}

std::optional<std::string> note_refusal(std::string_view content) {
  // The formatted comment is measured as well, because marker and quoting add length: a text
  // within its own bound can still make a comment past the other. Both cases are reported against
  // the note's bound.
  if (!bounds::within(bounds::kNoteContent, content) ||
      !bounds::within(bounds::kCommentBody, github::format_note_comment(content)))
    return bounds::too_long(bounds::kNoteContent);
  return std::nullopt;
}

DbResult<StoredNote> save_note(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                               std::string_view card_id, const Note& note, bool try_now,
                               std::function<void()> on_posted) {
  // A text of only spaces is stored like any other note, but queues no edit.
  auto stored = store_note_with_edit(*database, card_id, note, !text::trim(note.content).empty(), try_now);
  // When the store failed, no worker starts and `on_posted` is not called.
  if (stored)
    post_note_worker(std::move(database), std::move(issues), std::string(card_id), *stored, std::move(on_posted));
  return stored;
}

void post_note_worker(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues, std::string card_id,
                      const StoredNote& stored, std::function<void()> on_posted) {
  // No queued edit to try covers a blank note, an unassigned card and an edit left to the flusher;
  // the callback then runs on the calling thread.
  if (!stored.first_try) {
    if (on_posted) on_posted();
    return;
  }
  // The callbacks are moved into the lambda because it runs after this function has returned.
  start_first_try("note-post", std::move(database), std::move(issues), *stored.first_try,
                  [card_id = std::move(card_id), issue_number = stored.issue_number,
                   on_posted = std::move(on_posted)](const TryResult& tried) {
                    log_note_post(tried, card_id, issue_number);
                    if (on_posted) on_posted();
                  });
}

// A try that gives false without an error logs nothing.
void log_note_post(const TryResult& tried, std::string_view card_id, std::int64_t issue_number) {
  if (!tried) {
    // The post's own failure is named by the line's words already.
    const WriteFailure& failure = tried.error();
    logf("[note-sync] GH comment failed, queueing: {}",
         failure.step == WriteStep::github_write ? failure.detail : failure.message());
  } else if (*tried) {
    logf("[note-sync] Posted comment on issue #{} for {}", issue_number, card_id);
  }
}

}  // namespace mw::actions
