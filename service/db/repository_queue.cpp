#include <fmt/format.h>

#include <unordered_map>
#include <utility>

#include "service/db/repository.h"
#include "service/db/row_readers.h"
#include "service/db/timestamp.h"

namespace mw {
namespace {

// Each "SaveNote" edit carries a note of its own; replacing one would drop a
// note that reaches the issue by no other road.
constexpr std::string_view kSaveNote = "SaveNote";

constexpr std::string_view kInsertEdit =
    "INSERT INTO pending_edits (entity_type, entity_id, edit_type, payload, created_at, retry_count) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 0)";

// An edit replaces the queued ones with its entity id and edit type; the
// entity type plays no part.
using EditKey = std::pair<std::string_view, std::string_view>;
struct EditKeyHash {
  std::size_t operator()(const EditKey& key) const noexcept {
    const std::hash<std::string_view> hash;
    return hash(key.first) * 31 + hash(key.second);
  }
};
// The queued ids each key of a batch would replace.
using ReplacedIds = std::unordered_map<EditKey, std::vector<std::int64_t>, EditKeyHash>;

std::string_view column_text(sqlite3_stmt* stmt, int col) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return {bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))};
}

// One pass over the queue for the ids every replacing edit of `edits` finds,
// where a DELETE by entity id and edit type would read the whole queue once
// per edit. Rows match as that DELETE's `=` does: TEXT to TEXT, byte for byte.
// Only a row read whole is replaced: one the flusher cannot read is left out
// of every pass, and kept as it is rather than deleted unseen.
DbResult<ReplacedIds> replaced_ids(sqlite::Db db, std::span<const NewPendingEdit> edits) {
  ReplacedIds ids;
  for (const NewPendingEdit& edit : edits) {
    if (edit.edit_type != kSaveNote) ids.try_emplace(EditKey{edit.entity_id, edit.edit_type});
  }
  if (ids.empty()) return ids;
  auto select = sqlite::prepare(db, fmt::format("SELECT {} FROM pending_edits", db::kPendingEditColumns));
  if (!select) return std::unexpected(std::move(select.error()));
  auto walked =
      db::for_each_readable_row(*select, "pending edit", {0}, db::read_pending_edit, [&](PendingEdit& edit, auto&) {
        const auto found = ids.find(EditKey{edit.entity_id, edit.edit_type});
        if (found != ids.end()) found->second.push_back(edit.id);
      });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return ids;
}

DbResult<void> delete_edits(sqlite::Db db, std::span<const std::int64_t> ids) {
  for (const std::int64_t id : ids) {
    if (auto deleted = sqlite::run(db, "DELETE FROM pending_edits WHERE id = ?1", id); !deleted) return deleted;
  }
  return {};
}

}  // namespace

// The replaced edit's delete and the new edit's insert commit together, so a
// crash between them never loses the edit.
DbResult<void> SqliteRepository::enqueue_pending_edit(std::string_view entity_type, std::string_view entity_id,
                                                      std::string_view edit_type, std::string_view payload) {
  auto queued = queue_pending_edit(
      {std::string(entity_type), std::string(entity_id), std::string(edit_type), std::string(payload)});
  if (!queued) return std::unexpected(std::move(queued.error()));
  return {};
}

DbResult<std::int64_t> SqliteRepository::queue_pending_edit(const NewPendingEdit& edit,
                                                            std::optional<std::string_view> tried_at) {
  const std::string created_at = format_utc_timestamp(unix_seconds_now());
  return atomically([&](sqlite::Db db) -> DbResult<std::int64_t> {
    auto replaced = replaced_ids(db, std::span(&edit, 1));
    if (!replaced) return std::unexpected(std::move(replaced.error()));
    for (const auto& [key, ids] : *replaced) {
      if (auto deleted = delete_edits(db, ids); !deleted) return std::unexpected(std::move(deleted.error()));
    }
    auto inserted =
        tried_at
            ? sqlite::run(db,
                          "INSERT INTO pending_edits (entity_type, entity_id, edit_type, payload, "
                          "created_at, retry_count, last_attempted_at) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)",
                          edit.entity_type, edit.entity_id, edit.edit_type, edit.payload, created_at, *tried_at)
            : sqlite::run(db, kInsertEdit, edit.entity_type, edit.entity_id, edit.edit_type, edit.payload, created_at);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    return sqlite3_last_insert_rowid(db);
  });
}

DbResult<std::optional<PendingEdit>> SqliteRepository::get_pending_edit(std::int64_t id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_first(db, fmt::format("SELECT {} FROM pending_edits WHERE id = ?1", db::kPendingEditColumns),
                               db::read_pending_edit, id);
  });
}

std::vector<DbResult<void>> SqliteRepository::enqueue_pending_edits(std::span<const NewPendingEdit> edits) {
  std::vector<DbResult<void>> results;
  if (edits.empty()) return results;
  results.reserve(edits.size());
  const std::string created_at = format_utc_timestamp(unix_seconds_now());
  auto all = atomically([&](sqlite::Db db) -> DbResult<void> {
    auto replaced = replaced_ids(db, edits);
    if (!replaced) return std::unexpected(std::move(replaced.error()));
    for (const NewPendingEdit& edit : edits) {
      std::vector<std::int64_t>* ids =
          edit.edit_type == kSaveNote ? nullptr : &replaced->at(EditKey{edit.entity_id, edit.edit_type});
      auto queued = sqlite::all_or_nothing(db, 1 + (ids ? ids->size() : 0), [&]() -> DbResult<std::int64_t> {
        if (ids) {
          if (auto deleted = delete_edits(db, *ids); !deleted) return std::unexpected(std::move(deleted.error()));
        }
        auto inserted =
            sqlite::run(db, kInsertEdit, edit.entity_type, edit.entity_id, edit.edit_type, edit.payload, created_at);
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        return sqlite3_last_insert_rowid(db);
      });
      // The next edit of the same key replaces this one, not the rows it replaced.
      if (queued && ids) ids->assign(1, *queued);
      results.push_back(queued ? DbResult<void>() : std::unexpected(std::move(queued.error())));
    }
    return {};
  });
  if (!all) results.assign(edits.size(), std::unexpected(all.error()));
  return results;
}

DbResult<std::vector<PendingEdit>> SqliteRepository::list_pending_edits() {
  return locked([&](sqlite::Db db) {
    // A row that cannot be read is left out with its line; the edits after
    // it are still sent.
    return db::readable_rows<PendingEdit>(
        db, "pending edit",
        fmt::format("SELECT {} FROM pending_edits ORDER BY created_at ASC", db::kPendingEditColumns),
        db::read_pending_edit);
  });
}

DbResult<void> SqliteRepository::delete_pending_edit(std::int64_t id) {
  return locked([&](sqlite::Db db) { return sqlite::run(db, "DELETE FROM pending_edits WHERE id = ?1", id); });
}

DbResult<void> SqliteRepository::delete_pending_edits_of(std::string_view entity_type, std::string_view entity_id,
                                                         std::string_view edit_type) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "DELETE FROM pending_edits WHERE entity_type = ?1 AND entity_id = ?2 AND edit_type = ?3",
                       entity_type, entity_id, edit_type);
  });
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

DbResult<std::unordered_set<std::string>> SqliteRepository::entities_with_pending_edits(std::string_view entity_type) {
  return locked([&](sqlite::Db db) -> DbResult<std::unordered_set<std::string>> {
    auto select = sqlite::prepare_bound(
        db, "SELECT DISTINCT entity_id FROM pending_edits WHERE entity_type = ?1 AND retry_count < 15", entity_type);
    if (!select) return std::unexpected(std::move(select.error()));
    std::unordered_set<std::string> ids;
    for (;;) {
      auto row = select->step();
      if (!row) return std::unexpected(std::move(row.error()));
      if (!*row) return ids;
      // Only a TEXT id equals the TEXT an entity is asked for by.
      if (sqlite3_column_type(select->get(), 0) == SQLITE_TEXT) ids.emplace(column_text(select->get(), 0));
    }
  });
}

}  // namespace mw
