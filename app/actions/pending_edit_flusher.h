#pragma once
// The GitHub write-back queue: how each kind of queued edit is applied, the back-off between failed attempts, the one
// flusher thread that applies the queue, and the process-wide signal that wakes it. Writers queue an edit in
// `pending_edits` and call wake_flusher; only the flusher calls GitHub for them.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/actions/pending_edit_payloads.h"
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

// Applies one edit, as read from its row, to GitHub; writes nothing to the
// database. A "SaveNote" edit tried before (`tried_before`: its row counts a
// failed attempt, which may have been ended at its deadline after GitHub
// took the comment) first reads the issue's note comments and counts as
// applied, without a post, when the issue shows the note more often than the
// store holds it posted.
std::expected<void, std::string> apply_queued_edit(const QueuedEdit& edit, bool tried_before,
                                                   const github::GhIssuesClient& issues, SqliteRepository& database);

// The first try of queued edit `id`, right after the change that queued it,
// on the calling thread: applied as the flusher would apply it, and deleted
// once applied. The edit was written as tried, so a failure here is already
// counted and a quit mid-try leaves the flusher to look before it sends
// again. The try takes the entity's lock, waiting while the flusher or
// another try applies an older edit of the entity, and reads the row by id
// under it; while the try runs the flusher leaves the entity alone. True when it
// was applied now; false when it was no longer queued (applied or replaced
// meanwhile) or is being tried already; the error text of a failed try.
std::expected<bool, std::string> try_queued_edit(SqliteRepository& database, const github::GhIssuesClient& issues,
                                                 std::int64_t id);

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

// Queues the "UpdateUnitState" edit of a unit whose new state the caller has
// already stored: the unit issue body with the given state and card. Skips
// (with a log line) a unit that cannot be read, is missing or has no issue.
// The unit is the product's: another product's unit with the same serial has
// its own issue and its own queued edit (entity id "product_id/serial_id").
void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id);

// A unit's stored new state, for queuing several units' edits in one go.
struct UnitStateToQueue {
  const SerialInstance* unit;  // as stored, read by the caller
  std::string_view new_state;
  std::optional<std::string> assigned_card_id;
};

// Queues each unit's edit as queue_unit_state_edit does once the unit is read (a
// unit without an issue is skipped with the same line), reading the queue
// once for all of them.
void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes);

}  // namespace mw::actions
