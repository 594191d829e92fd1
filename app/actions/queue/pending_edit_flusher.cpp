#include "app/actions/queue/pending_edit_flusher.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "app/actions/queue/pending_edit_apply.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/core/today_date.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "service/db/timestamp.h"

namespace mw::actions {
namespace {

constexpr std::string_view kQueueUnreadable = "queue unreadable: ";

// The process-wide wake-up of the one flusher. The flag is lowered after each
// wait but never tested by it, so a wake given during a pass is not kept.
struct FlushSignal {
  std::mutex mutex;
  std::condition_variable wake;
  bool raised = false;
};

// Never destroyed: the detached flusher may still be waiting on it while the
// process exits, and destroying a condition variable with a waiter blocks
// until that wait ends.
FlushSignal& flush_signal() {
  static auto* const signal = new FlushSignal;
  return *signal;
}

// The edits under way, and their entities: the lock the first try and the
// flusher take before they read an edit's row and apply it. A try of an
// entity's newer edit waits for the older one under way, which may already be
// sending, and the flusher leaves an entity that is under way to its next
// pass: the last saved value is the last to reach GitHub.
struct EditsInTry {
  std::mutex mutex;
  std::condition_variable entity_free;
  std::unordered_set<std::int64_t> ids;
  std::unordered_set<std::string> entities;
};

EditsInTry& edits_in_try() {
  static auto* const edits = new EditsInTry;
  return *edits;
}

// Takes the entity's lock for edit `id`, waiting while another edit of the
// entity is under way when `wait`, else giving up at once. False when edit
// `id` is under way already or the entity is busy and no wait was asked for.
bool take_entity(std::int64_t id, const std::string& entity, bool wait) {
  EditsInTry& edits = edits_in_try();
  std::unique_lock lock(edits.mutex);
  if (edits.ids.contains(id) || (!wait && edits.entities.contains(entity))) return false;
  edits.ids.insert(id);
  edits.entity_free.wait(lock, [&] { return !edits.entities.contains(entity); });
  edits.entities.insert(entity);
  return true;
}

void release_entity(std::int64_t id, const std::string& entity) {
  EditsInTry& edits = edits_in_try();
  {
    std::lock_guard lock(edits.mutex);
    edits.ids.erase(id);
    edits.entities.erase(entity);
  }
  edits.entity_free.notify_all();
}

void wait_for_wake() {
  FlushSignal& signal = flush_signal();
  std::unique_lock lock(signal.mutex);
  signal.wake.wait_for(lock, std::chrono::seconds(kFlushIntervalSecs));
  signal.raised = false;
}

// The flusher thread: owns its shares of the database and the issues client,
// reports the live queue length through `on_pending_count` after every pass.
void flusher_loop(const std::shared_ptr<SqliteRepository>& database,
                  const std::shared_ptr<const github::GhIssuesClient>& issues,
                  const PendingCountCallback& on_pending_count) {
  logf("[flusher] PendingEditFlusher started (interval={}s)", kFlushIntervalSecs);
  for (;;) {
    wait_for_wake();
    flush_pending_edits(*database, *issues);
    if (on_pending_count) {
      const std::int64_t count = database->count_pending_edits().value_or(0);
      on_pending_count(static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, INT32_MAX)));
    }
  }
}

// Applies one edit, read from its row once. A note that another path posted
// meanwhile is not posted again; a note posted here is marked as posted, so
// neither the card issue sync nor a notes refresh takes it for a note still
// waiting to go out.
ApplyResult apply_and_mark(const PendingEdit& row, const QueuedEdit& edit, bool tried_before,
                           const github::GhIssuesClient& issues, SqliteRepository& database) {
  const auto* note = std::get_if<SaveNote>(&edit);
  if (!note || !note->note_rowid) return apply_queued_edit(edit, tried_before, issues, database);
  const std::int64_t rowid = *note->note_rowid;
  if (note_already_posted(database, row.entity_id, rowid)) return {};
  auto applied = apply_queued_edit(edit, tried_before, issues, database);
  if (applied) (void)database.mark_note_synced(rowid, today_date());
  return applied;
}

// An "UpdateUnitState" edit queued under the bare serial, before units' edits
// were keyed by product and serial, whose unit has a newer edit under its
// (product, serial) id: replacing by entity id could not reach it, and
// applying it after the newer one would put the older state back.
// A row that did not read as an edit is looked at in its payload once more.
bool superseded_unit_edit(const PendingEdit& row, const std::expected<QueuedEdit, std::string>& edit,
                          const std::unordered_set<std::string>& unit_edits) {
  if (row.entity_type != kUnitEntity || row.edit_type != kUpdateUnitState) return false;
  const auto* state = edit ? std::get_if<UpdateUnitState>(&*edit) : nullptr;
  const auto unit = state ? unit_entity_of_body(state->body) : unit_entity_of_payload(row.payload);
  return unit && *unit != row.entity_id && unit_edits.contains(*unit);
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Who applies an edit: its first try, right after the change that queued it
// (already counted as an attempt), or a flusher pass.
enum class Applier { first_try, flusher };

// Applies edit `id` under its entity's lock, read again by id there: gone
// means applied or replaced meanwhile, and it is skipped; the flusher also
// skips it while it waits out its back-off. Applied: deleted. True when it was
// applied now.
std::expected<bool, WriteFailure> apply_held_edit(SqliteRepository& database, const github::GhIssuesClient& issues,
                                                  std::int64_t id, Applier who) {
  auto read = database.get_pending_edit(id);
  if (!read) return std::unexpected(local_failure(WriteStep::store, kQueueUnreadable, to_string(read.error())));
  if (!*read) return false;
  const PendingEdit& row = **read;
  const bool flusher = who == Applier::flusher;
  if (flusher && in_backoff(row, unix_seconds_now())) return false;
  auto edit = read_queued_edit(row.edit_type, row.payload);
  auto applied = edit ? apply_and_mark(row, *edit, flusher && row.retry_count > 0, issues, database)
                      : ApplyResult(std::unexpect, local_failure(WriteStep::payload, "", std::move(edit.error())));
  if (!applied) {
    if (flusher) {
      logf("[flusher] Flush failed for edit {} (retry {}): {}", row.id, row.retry_count, applied.error().message());
      (void)database.record_pending_edit_failure(row.id, now_unix_secs_text());
    }
    return std::unexpected(std::move(applied.error()));
  }
  if (auto deleted = database.delete_pending_edit(row.id); !deleted) {
    logf("[flusher] Failed to delete flushed edit {}: {}", row.id, to_string(deleted.error()));
  } else if (flusher) {
    logf("[flusher] Flushed {} for {} (id={})", row.edit_type, row.entity_id, row.id);
  }
  return true;
}

// The one path of an edit, for the first try and the flusher alike: the
// entity's lock (the first try waits for it, the flusher leaves a busy entity
// to its next pass), the row read by id, the edit applied, the row deleted.
std::expected<bool, WriteFailure> apply_edit(SqliteRepository& database, const github::GhIssuesClient& issues,
                                             std::int64_t id, Applier who) {
  auto queued = database.get_pending_edit(id);
  if (!queued) return std::unexpected(local_failure(WriteStep::store, kQueueUnreadable, to_string(queued.error())));
  if (!*queued) return false;
  const std::string entity = (*queued)->entity_type + '/' + (*queued)->entity_id;
  if (!take_entity(id, entity, who == Applier::first_try)) return false;
  auto applied = apply_held_edit(database, issues, id, who);
  release_entity(id, entity);
  return applied;
}

}  // namespace

std::expected<void, std::string> spawn_pending_edit_flusher(std::shared_ptr<SqliteRepository> database,
                                                            std::shared_ptr<const github::GhIssuesClient> issues,
                                                            PendingCountCallback on_pending_count) {
  const bool started = spawn_detached(
      "pending-edit-flusher",
      [database = std::move(database), issues = std::move(issues), on_pending_count = std::move(on_pending_count)] {
        flusher_loop(database, issues, on_pending_count);
      });
  if (!started) return std::unexpected(std::string("Failed to spawn flusher thread"));
  return {};
}

void wake_flusher() {
  FlushSignal& signal = flush_signal();
  std::lock_guard lock(signal.mutex);
  signal.raised = true;
  signal.wake.notify_one();
}

void flush_pending_edits(SqliteRepository& database, const github::GhIssuesClient& issues) {
  auto edits = database.list_pending_edits();
  if (!edits) {
    logf("[flusher] Failed to read pending_edits: {}", to_string(edits.error()));
    return;
  }
  std::unordered_set<std::string> unit_edits;
  for (const PendingEdit& edit : *edits) {
    if (edit.entity_type == kUnitEntity && edit.edit_type == kUpdateUnitState) unit_edits.insert(edit.entity_id);
  }
  for (const PendingEdit& row : *edits) {
    auto edit = read_queued_edit(row.edit_type, row.payload);
    if (superseded_unit_edit(row, edit, unit_edits)) {
      if (database.delete_pending_edit(row.id)) {
        logf("[flusher] Dropped {} for {} (id={}): a newer edit of its unit is queued", row.edit_type, row.entity_id,
             row.id);
      }
      continue;
    }
    if (in_backoff(row, unix_seconds_now())) continue;
    // A failure is logged and counted there; the pass goes on.
    (void)apply_edit(database, issues, row.id, Applier::flusher);
  }
}

std::expected<bool, WriteFailure> try_queued_edit(SqliteRepository& database, const github::GhIssuesClient& issues,
                                                  std::int64_t id) {
  return apply_edit(database, issues, id, Applier::first_try);
}

bool while_entity_idle(std::string_view entity_type, std::string_view entity_id, const std::function<void()>& settle) {
  std::string entity(entity_type);
  entity += '/';
  entity += entity_id;
  EditsInTry& edits = edits_in_try();
  {
    std::lock_guard lock(edits.mutex);
    if (edits.entities.contains(entity)) return false;
    edits.entities.insert(entity);
  }
  struct Release {
    EditsInTry& edits;
    const std::string& entity;
    ~Release() {
      {
        std::lock_guard lock(edits.mutex);
        edits.entities.erase(entity);
      }
      edits.entity_free.notify_all();
    }
  } release{edits, entity};
  settle();
  return true;
}

std::uint64_t backoff_secs(std::int32_t retry_count) {
  const std::int32_t n = std::clamp<std::int32_t>(retry_count, 0, 4);
  return std::min<std::uint64_t>(60u << n, 900);
}

bool in_backoff(const PendingEdit& edit, std::uint64_t now_secs) {
  if (edit.retry_count == 0) return false;
  if (edit.retry_count >= kPendingEditMaxRetries) return true;
  if (!edit.last_attempted_at) return false;
  const auto last = parse_i64(*edit.last_attempted_at);
  if (!last) return false;
  const std::int64_t elapsed = static_cast<std::int64_t>(now_secs) - *last;
  return elapsed < static_cast<std::int64_t>(backoff_secs(edit.retry_count));
}

std::string now_unix_secs_text() { return std::to_string(unix_seconds_now()); }

bool note_already_posted(SqliteRepository& database, std::string_view card_id, std::int64_t note_rowid) {
  auto unsynced = database.unsynced_notes_for_card(card_id);
  return unsynced && std::ranges::find(*unsynced, note_rowid, &UnsyncedNote::rowid) == unsynced->end();
}

}  // namespace mw::actions
