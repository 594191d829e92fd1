/*
 * Brings a database up to the migrations the program knows. It reads the history table, checks it
 * against the known list, and only then applies what is pending in version order, each migration
 * in its own transaction. A mismatch in the history is reported before any script runs.
 */
#include <fmt/format.h>

#include <algorithm>

#include "service/db/migrations.h"
#include "service/db/sqlite.h"
#include "service/db/timestamp.h"

namespace mw {
namespace {

// Name and checksum are nullable columns; a null in either never equals the known value, so plan
// reports that migration as different.
struct AppliedMigration {
  std::int32_t version;
  std::optional<std::string> name;
  std::optional<std::string> checksum;
};

DbError migration_error(std::string message) { return DbError{.message = std::move(message)}; }

// Version 7 named "init" becomes "V007__init".
std::string migration_label(const Migration& m) { return fmt::format("V{:03}__{}", m.version, m.name); }

std::expected<std::vector<AppliedMigration>, DbError> read_history(sqlite3* db) {
  const auto create = fmt::format(
      "CREATE TABLE IF NOT EXISTS {} (version INT4 PRIMARY KEY, name VARCHAR(255), applied_on VARCHAR(255), "
      "checksum VARCHAR(255))",
      kMigrationHistoryTable);
  // Creating the table first lets a new database read as an empty history.
  if (auto created = sqlite::exec(db, create.c_str()); !created) return std::unexpected(created.error());
  auto stmt = sqlite::Statement::prepare(
      db, fmt::format("SELECT version, name, checksum FROM {} ORDER BY version ASC", kMigrationHistoryTable));
  if (!stmt) return std::unexpected(stmt.error());
  return stmt->collect([](sqlite::ColumnReader& r) {
    return AppliedMigration{.version = r.int32(0), .name = r.optional_text(1), .checksum = r.optional_text(2)};
  });
}

// The history must be a prefix of what this program knows: every recorded
// migration known and unchanged, and nothing unrecorded below the newest.
std::expected<std::vector<const Migration*>, DbError> plan(const std::vector<AppliedMigration>& history,
                                                           const std::vector<Migration>& migrations) {
  const auto find = [&](int version) {
    auto it = std::ranges::find(migrations, version, &Migration::version);
    return it == migrations.end() ? nullptr : &*it;
  };
  for (const AppliedMigration& applied : history) {
    const Migration* known = find(applied.version);
    if (!known) {
      return std::unexpected(migration_error(fmt::format("migration V{:03}__{} is recorded as applied but is missing",
                                                         applied.version, applied.name.value_or(""))));
    }
    if (applied.name != known->name || applied.checksum != migration_checksum(*known)) {
      return std::unexpected(
          migration_error(fmt::format("applied migration {} differs from the embedded one", migration_label(*known))));
    }
  }
  // read_history sorts by version, so the last row is the newest.
  const int current = history.empty() ? 0 : history.back().version;
  std::vector<const Migration*> pending;
  for (const Migration& m : migrations) {
    if (std::ranges::find(history, m.version, &AppliedMigration::version) != history.end()) continue;
    // With 1, 2 and 4 recorded, a known 3 is an error, while a known 5 is pending.
    if (m.version <= current) {
      return std::unexpected(migration_error(fmt::format(
          "migration {} is not applied but the file is already at version {}", migration_label(m), current)));
    }
    // The pointers refer into the caller's vector, which must stay unchanged until the plan has
    // been carried out.
    pending.push_back(&m);
  }
  // The known list need not be in order, but scripts must run from the lowest version up.
  std::ranges::sort(pending, {}, &Migration::version);
  return pending;
}

// The script and its history row commit together, so a crash can never leave
// a script applied but unrecorded (which would make every later open fail).
std::expected<void, DbError> apply(sqlite3* db, const Migration& m) {
  // A script must not begin a transaction itself, since SQLite refuses one inside another.
  if (auto begun = sqlite::exec(db, "BEGIN"); !begun) return begun;
  const std::string script(m.sql);
  auto done = sqlite::exec(db, script.c_str());
  if (done) {
    done =
        sqlite::run(db,
                    fmt::format("INSERT INTO {} (version, name, applied_on, checksum) VALUES (?1, ?2, ?3, ?4)",
                                kMigrationHistoryTable),
                    std::int64_t{m.version}, m.name, format_utc_timestamp(unix_seconds_now()), migration_checksum(m));
  }
  // Each step runs only if the one before it succeeded, so `done` holds the first error.
  if (done) done = sqlite::exec(db, "COMMIT");
  if (!done) {
    // The result is ignored: SQLite may already have rolled back by itself, and the error worth
    // reporting is the one in `done`.
    sqlite::exec(db, "ROLLBACK");
    DbError error = done.error();
    error.message = fmt::format("migration {} failed: {}", migration_label(m), error.message);
    return std::unexpected(std::move(error));
  }
  return {};
}

}  // namespace

// The decimal text is stored in the history and compared at each run, so changing this
// calculation, or even a space in an applied script, makes existing databases fail the check in
// plan.
std::string migration_checksum(const Migration& migration) {
  // FNV-1a (64 bits) over the version, the name and the script.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto feed = [&](std::string_view bytes) {
    for (const char c : bytes) {
      // Without the cast, bytes from 0x80 up could be sign-extended and flip the upper bits of the
      // hash, giving different results where char is signed.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ULL;
    }
    hash ^= 0xFF;  // separator, so ("ab","c") and ("a","bc") differ
    hash *= 0x100000001b3ULL;
  };
  feed(fmt::to_string(migration.version));
  feed(migration.name);
  feed(migration.sql);
  return fmt::to_string(hash);
}

std::expected<void, DbError> run_migrations(sqlite3* db, const std::vector<Migration>& migrations) {
  auto history = read_history(db);
  if (!history) return std::unexpected(history.error());
  auto pending = plan(*history, migrations);
  if (!pending) return std::unexpected(pending.error());
  // Stops at the first failure. Migrations committed before it stay recorded, so the next run
  // continues from the one that failed.
  for (const Migration* m : *pending) {
    if (auto applied = apply(db, *m); !applied) return applied;
  }
  return {};
}

}  // namespace mw
