#include <fmt/format.h>

#include "service/db/repository.h"
#include "service/db/row_readers.h"
#include "service/db/timestamp.h"

namespace mw {
namespace {

// Each "SaveNote" edit carries a note of its own; replacing one would drop a
// note that reaches the issue by no other road.
constexpr std::string_view kSaveNote = "SaveNote";

}  // namespace

// The replaced edit's delete and the new edit's insert commit together, so a
// crash between them never loses the edit.
DbResult<void> SqliteRepository::enqueue_pending_edit(std::string_view entity_type, std::string_view entity_id,
                                                      std::string_view edit_type, std::string_view payload) {
  const std::string created_at = format_utc_timestamp(unix_seconds_now());
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    if (edit_type != kSaveNote) {
      if (auto replaced = sqlite::run(db, "DELETE FROM pending_edits WHERE entity_id = ?1 AND edit_type = ?2",
                                      entity_id, edit_type);
          !replaced) {
        return replaced;
      }
    }
    return sqlite::run(db,
                       "INSERT INTO pending_edits (entity_type, entity_id, edit_type, payload, created_at, "
                       "retry_count) VALUES (?1, ?2, ?3, ?4, ?5, 0)",
                       entity_type, entity_id, edit_type, payload, created_at);
  });
}

DbResult<std::vector<PendingEdit>> SqliteRepository::list_pending_edits() {
  return locked([&](sqlite::Db db) {
    return sqlite::query_all(
        db, fmt::format("SELECT {} FROM pending_edits ORDER BY created_at ASC", db::kPendingEditColumns),
        db::read_pending_edit);
  });
}

DbResult<void> SqliteRepository::delete_pending_edit(std::int64_t id) {
  return locked([&](sqlite::Db db) { return sqlite::run(db, "DELETE FROM pending_edits WHERE id = ?1", id); });
}

DbResult<void> SqliteRepository::record_pending_edit_failure(std::int64_t id, std::string_view attempted_at) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db,
                       "UPDATE pending_edits SET retry_count = retry_count + 1, last_attempted_at = ?1 WHERE id = ?2",
                       attempted_at, id);
  });
}

// "Live" edits: fewer than kPendingEditMaxRetries failed attempts.
DbResult<std::int64_t> SqliteRepository::count_pending_edits() {
  return locked(
      [&](sqlite::Db db) { return sqlite::count(db, "SELECT COUNT(*) FROM pending_edits WHERE retry_count < 15"); });
}

DbResult<bool> SqliteRepository::count_pending_edits_for(std::string_view entity_type, std::string_view entity_id) {
  return locked([&](sqlite::Db db) -> DbResult<bool> {
    auto n = sqlite::count(
        db, "SELECT COUNT(*) FROM pending_edits WHERE entity_type = ?1 AND entity_id = ?2 AND retry_count < 15",
        entity_type, entity_id);
    if (!n) return std::unexpected(std::move(n.error()));
    return *n > 0;
  });
}

}  // namespace mw
