#pragma once
// The schema of the local database as fourteen embedded scripts, and the runner
// that brings a file up to date and records each applied script in its
// history table.

#include <sqlite3.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "service/db/db_error.h"

namespace mw {

// One embedded schema script, named V{version:03}__{name}.
struct Migration {
  int version = 0;        // the number after "V"
  std::string_view name;  // the part after the two underscores
  std::string_view sql;
};

// V001__initial_schema .. V014__unit_state_revisions, in version order.
const std::vector<Migration>& embedded_migrations();

// The table in which the runner records applied migrations.
inline constexpr std::string_view kMigrationHistoryTable = "schema_history";

// Stable across runs and builds: the same version, name and script always
// give the same text.
std::string migration_checksum(const Migration& migration);

// Checks the recorded history against `migrations` (a recorded migration that
// is missing or differs, or an unrecorded one below the current version, is
// an error), then applies the missing ones in order, each in a transaction of
// its own together with its history row.
std::expected<void, DbError> run_migrations(sqlite3* db, const std::vector<Migration>& migrations);

}  // namespace mw
