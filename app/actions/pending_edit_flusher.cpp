#include "app/actions/pending_edit_flusher.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_set>

#include "app/actions/pending_edit_payloads.h"
#include "app/core/today_date.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "service/db/timestamp.h"

namespace mw {
namespace {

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

// The stored note a "SaveNote" edit carries, when its payload names one.
std::optional<std::int64_t> queued_note(const PendingEdit& edit) {
  if (edit.edit_type != sync::kSaveNote) return std::nullopt;
  const auto target = sync::read_save_note_target(edit.payload);
  return target ? target->note_rowid : std::nullopt;
}

// Applies one edit. A note that another path posted meanwhile is not posted
// again; a note posted here is marked as posted, so neither the card issue
// sync nor a notes refresh takes it for a note still waiting to go out.
std::expected<void, std::string> apply_and_mark(const PendingEdit& edit, const github::GhIssuesClient& issues,
                                                SqliteRepository& database) {
  const auto note = queued_note(edit);
  if (note && note_already_posted(database, edit.entity_id, *note)) return {};
  auto applied = apply_pending_edit(edit, issues, database);
  if (applied && note) (void)database.mark_note_synced(*note, today_date());
  return applied;
}

// An "UpdateUnitState" edit queued under the bare serial, before units' edits
// were keyed by product and serial, whose unit has a newer edit under its
// (product, serial) id: replacing by entity id could not reach it, and
// applying it after the newer one would put the older state back.
bool superseded_unit_edit(const PendingEdit& edit, const std::unordered_set<std::string>& unit_edits) {
  if (edit.entity_type != sync::kUnitEntity || edit.edit_type != sync::kUpdateUnitState) return false;
  const auto unit = sync::unit_entity_of_payload(edit.payload);
  return unit && *unit != edit.entity_id && unit_edits.contains(*unit);
}

std::optional<std::int64_t> parse_i64(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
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
    if (edit.entity_type == sync::kUnitEntity && edit.edit_type == sync::kUpdateUnitState)
      unit_edits.insert(edit.entity_id);
  }
  for (const PendingEdit& edit : *edits) {
    if (superseded_unit_edit(edit, unit_edits)) {
      if (database.delete_pending_edit(edit.id)) {
        logf("[flusher] Dropped {} for {} (id={}): a newer edit of its unit is queued", edit.edit_type, edit.entity_id,
             edit.id);
      }
      continue;
    }
    if (in_backoff(edit, unix_seconds_now())) continue;
    if (auto applied = apply_and_mark(edit, issues, database); !applied) {
      logf("[flusher] Flush failed for edit {} (retry {}): {}", edit.id, edit.retry_count, applied.error());
      (void)database.record_pending_edit_failure(edit.id, now_unix_secs_text());
      continue;
    }
    if (auto deleted = database.delete_pending_edit(edit.id); !deleted) {
      logf("[flusher] Failed to delete flushed edit {}: {}", edit.id, to_string(deleted.error()));
    } else {
      logf("[flusher] Flushed {} for {} (id={})", edit.edit_type, edit.entity_id, edit.id);
    }
  }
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

}  // namespace mw
