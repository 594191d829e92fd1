#pragma once
// Notes between the local store and the card's GitHub issue: posting the
// notes saved before the card's issue existed, and refreshing a card's notes
// from its issue's note comments. The refresh runs on a one-shot thread
// started by the live client; sync_unposted_notes runs on the sync thread.
// A saved note's own post is its queued edit's first try (note_actions.h).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "app/sync/edit_hooks.h"
#include "integrations/github/issues_client.h"
#include "service/db/repository.h"

namespace mw::sync {

// The card ids whose notes refresh runs, shared by the live client (which
// adds an id before starting a worker) and the worker (which removes it).
struct NotesInFlight {
  std::mutex mutex;
  std::set<std::string, std::less<>> card_ids;

  // False when a refresh of the card already runs.
  bool try_begin(std::string_view card_id);
  void finish(std::string_view card_id);
};

// Posts the card's unposted notes, earliest first, on its new issue; stops at
// the first failed post. Notes whose "SaveNote" edit is still queued are left
// to the flusher, so no note is posted twice.
void sync_unposted_notes(const github::GhIssuesClient& issues, SqliteRepository& database, std::string_view card_id,
                         std::int64_t issue_number);

// Refreshes the card's notes from its issue, then removes the card from
// `in_flight` and calls `on_done` (on this thread) whatever the outcome.
void notes_fetch_worker(std::string card_id, std::shared_ptr<SqliteRepository> database,
                        std::shared_ptr<NotesInFlight> in_flight, std::function<void()> on_done,
                        std::shared_ptr<const github::GhIssuesClient> issues);

// Brings the card's stored notes in line with its issue's note comments;
// unposted notes are kept, and so is a note posted while the comments are
// read. Only a whole listing removes a posted note it lacks; a partial one
// updates what it read and logs what it left out. Nothing happens without an
// issues client or without an issue.
std::expected<void, std::string> refresh_notes_from_issue(SqliteRepository& database, std::string_view card_id,
                                                          const github::GhIssuesClient* issues);

}  // namespace mw::sync
