#pragma once
// The user's notes as writes: a saved note and the "SaveNote" edit that takes
// it to the card's issue go into the store together, so no quit or crash can
// leave a note that is stored but neither posted nor queued. Runs on the
// calling thread (the UI thread for a save, the flusher at its start).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/first_try.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw::actions {

// What a save left in the store: the note's row id and, when its first post
// is to follow at once, the id of the queued edit that post applies.
struct StoredNote {
  std::int64_t rowid = 0;
  std::optional<std::int64_t> first_try;
  std::int64_t issue_number = 0;  // the card's issue, with `first_try`
};

// Why the text cannot be saved as a note: its comment (the text with its
// marker and quoting) would be past the comment bound the notes refresh
// reads with (bounds::kCommentBody), or the text past the stored note's.
// The saves refuse it before anything is stored or queued. None when it fits.
std::optional<std::string> note_refusal(std::string_view content);

// Stores the note and, in the same transaction, its "SaveNote" edit tied to
// the note's row id. A note of an unassigned card (it never gets an issue)
// or one the caller does not `post` stays local. With `try_now` and a card
// issue, the edit is written as tried: the post that follows may be cut
// short by a quit, and the flusher must then look at the issue before it
// posts again. Without an issue the flusher is woken for the untried edit.
DbResult<StoredNote> store_note_with_edit(SqliteRepository& database, std::string_view card_id, const Note& note,
                                          bool post, bool try_now);

// The user's save of a note, as the live client makes it: the note and its
// edit stored (store_note_with_edit; posted unless the text is blank) and,
// when the edit is to be tried now, its first post started
// (post_note_worker). `on_posted` is handed on to that post.
DbResult<StoredNote> save_note(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                               std::string_view card_id, const Note& note, bool try_now,
                               std::function<void()> on_posted = {});

// A stored note's first post (`stored.first_try`): its queued edit applied
// by the one first try on the worker "note-post", then log_note_post's line,
// then `on_posted` on that worker, whatever the post did; without a first
// try, only `on_posted`, at once.
void post_note_worker(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues, std::string card_id,
                      const StoredNote& stored, std::function<void()> on_posted = {});

// The lines of a note's first post: "[note-sync] Posted comment on issue #{}
// for {}", or "[note-sync] GH comment failed, queueing: {}" when the edit
// stays for the flusher.
void log_note_post(const TryResult& tried, std::string_view card_id, std::int64_t issue_number);

}  // namespace mw::actions
