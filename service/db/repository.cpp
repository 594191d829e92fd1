#include "service/db/repository.h"

#include <fmt/format.h>

#include "platform/temp_file.h"
#include "service/db/migrations.h"

namespace mw {

DbResult<std::shared_ptr<SqliteRepository>> SqliteRepository::open(const std::filesystem::path& path) {
  // SQLite makes a new database file by the umask, and its -wal and -shm
  // with the file's own mode, so the file is made owner-only first.
  if (const std::string name = path.string(); !name.empty() && name != ":memory:" && !name.starts_with("file:"))
    (void)platform::create_private_file(path);
  // The repository's mutex serialises every use of the connection, so
  // SQLite's own per-connection locking is switched off.
  auto db =
      sqlite::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return std::unexpected(std::move(db.error()));
  sqlite3_extended_result_codes(db->get(), 1);
  sqlite3_busy_timeout(db->get(), 5000);
  // The savepoints of the operations inside a sync step's transaction keep
  // their undo pages in a temporary file unless temp_store is MEMORY: a write
  // to disk for every row of the step.
  if (auto set = sqlite::exec(db->get(),
                              "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; "
                              "PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY;");
      !set) {
    return std::unexpected(std::move(set.error()));
  }
  if (auto migrated = run_migrations(db->get(), embedded_migrations()); !migrated) {
    return std::unexpected(std::move(migrated.error()));
  }
  const char* file = sqlite3_db_filename(db->get(), "main");
  std::string name = file ? file : "";
  return std::shared_ptr<SqliteRepository>(new SqliteRepository(std::move(*db), std::move(name)));
}

DbResult<void> SqliteRepository::in_one_transaction(const std::function<void()>& body) {
  if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
    body();
    return {};
  }
  std::lock_guard lock(mutex_);
  const sqlite::Db db{db_.get(), &statements_};
  if (auto begun = sqlite::run(db, "BEGIN IMMEDIATE"); !begun) return begun;
  // Undoes everything and lets the other threads in again, also when `body`
  // throws or the commit fails.
  struct Hold {
    std::atomic<std::thread::id>& holder;
    sqlite::Db db;
    ~Hold() {
      if (!sqlite3_get_autocommit(db)) (void)sqlite::run(db, "ROLLBACK");
      holder.store({}, std::memory_order_relaxed);
    }
  } hold{holder_, db};
  holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  body();
  return sqlite::run(db, "COMMIT");
}

DbResult<std::optional<std::int32_t>> SqliteRepository::get_archive_state(std::string_view card_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_first(
        db, "SELECT archive_state FROM archive_records WHERE card_id = ?1",
        [](sqlite::ColumnReader& r) { return r.int32(0); }, card_id);
  });
}

std::expected<std::int64_t, std::string> SqliteRepository::delete_test_serial(std::string_view serial_id) {
  if (!serial_id.starts_with("SNAGROVE-TEST-")) {
    return std::unexpected("Only serial_ids starting with 'SNAGROVE-TEST-' can be deleted");
  }
  return locked([&](sqlite::Db db) -> std::expected<std::int64_t, std::string> {
    auto deleted = sqlite::run(db, "DELETE FROM serial_instances WHERE serial_id = ?1", serial_id);
    if (!deleted) return std::unexpected(fmt::format("Delete failed: {}", deleted.error().message));
    return sqlite3_changes64(db);
  });
}

std::expected<QueryResult, std::string> SqliteRepository::run_read_only_query(std::string_view sql,
                                                                              const ReadOnlyQueryLimits& limits) {
  return run_read_only_query_on_file(file_, sql, limits);
}

}  // namespace mw
