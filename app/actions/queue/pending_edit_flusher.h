#pragma once
// The GitHub write-back queue: the one path an edit takes to GitHub (its
// entity's lock, its row read by id, the apply, the delete) for the first try
// and the flusher alike, the back-off between failed attempts, the one
// flusher thread that applies the queue, and the process-wide signal that
// wakes it. Writers queue an edit in `pending_edits` and call wake_flusher.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/core/write_failure.h"
#include "integrations/github/issues_client.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw::actions {

// Called on the flusher thread after every pass with the number of live
// queued edits; it must hand the number to the UI thread itself.
using PendingCountCallback = std::function<void(std::int32_t)>;

inline constexpr int kFlushIntervalSecs = 60;

// Starts the thread "pending-edit-flusher" (one per process): it waits up to
// 60 s or until woken, applies the queue, reports the count, and loops
// forever. Fails with "Failed to spawn flusher thread".
std::expected<void, std::string> spawn_pending_edit_flusher(std::shared_ptr<SqliteRepository> database,
                                                            std::shared_ptr<const github::GhIssuesClient> issues,
                                                            PendingCountCallback on_pending_count);

// Wakes a waiting flusher at once; a wake while it flushes is not kept.
void wake_flusher();

// One pass: every queued edit, oldest first, that is not waiting out its
// back-off is applied as try_queued_edit applies it, under its entity's lock
// and read again by id there (an edit applied or replaced since the pass
// listed the queue is skipped, and so is an entity whose edit is under way
// elsewhere); success deletes it, failure counts an attempt. A unit
// edit queued under its bare serial (the older form) whose unit has an edit
// under its (product, serial) id is out of date and deleted unapplied.
void flush_pending_edits(SqliteRepository& database, const github::GhIssuesClient& issues);

// The first try of queued edit `id`, right after the change that queued it,
// on the calling thread: applied as the flusher would apply it, and deleted
// once applied. The edit was written as tried, so a failure here is already
// counted and a quit mid-try leaves the flusher to look before it sends
// again. The try takes the entity's lock, waiting while the flusher or
// another try applies an older edit of the entity, and reads the row by id
// under it; while the try runs the flusher leaves the entity alone. True when it
// was applied now; false when it was no longer queued (applied or replaced
// meanwhile) or is being tried already; else the failure.
std::expected<bool, WriteFailure> try_queued_edit(SqliteRepository& database, const github::GhIssuesClient& issues,
                                                  std::int64_t id);

// Runs `settle` holding the entity's lock (the one the first try and the
// flusher take), unless an edit of the entity is under way: then nothing
// runs and the answer is false. A sync that finds a row's issue in its
// listing stores the number this way: a create under way learns the number
// itself, and no create of the row begins while its number is stored.
bool while_entity_idle(std::string_view entity_type, std::string_view entity_id, const std::function<void()>& settle);

// The wait after the last failure: 60 × 2^min(retry_count, 4), at most 900 s.
std::uint64_t backoff_secs(std::int32_t retry_count);
// True while a failed edit waits out its back-off (at `now_secs`), and for
// ever once it has failed 15 times.
bool in_backoff(const PendingEdit& edit, std::uint64_t now_secs);
// The clock as decimal seconds since 1970 ("0" before 1970).
std::string now_unix_secs_text();

// True when the note is no longer listed as unposted: another path posted it
// (or it is gone). A failed listing counts as still unposted. The flusher
// asks this before applying a "SaveNote" edit that names its note, and the
// note worker before it posts.
bool note_already_posted(SqliteRepository& database, std::string_view card_id, std::int64_t note_rowid);

}  // namespace mw::actions
