#pragma once
// The one guard for background writes. A pass that reads rows the user can
// change (cards, units, products, recipient fields), asks a remote service
// and then stores what it learnt takes a ReadMark before its read; its
// writing transaction then applies a row only where the row was not saved
// since, and keeps a row the user saved meanwhile as saved, with one log
// line. Each user save counts itself (count_user_save) in the transaction
// that saves the row, once its write is made. The sync thread's steps use it; so
// may any worker that writes back what it read. Any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "service/db/records.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// The store's revision mark when a read began (SqliteRepository::revision_mark).
// A mark that could not be read is -1, under every row's revision: the pass
// then writes no row a user can change, as for a read that failed.
struct ReadMark {
  std::int64_t revision = -1;
};
// A mark above every revision, for a write that follows no read of its own.
inline constexpr ReadMark kNoRead{INT64_MAX};

// Taken just before the pass reads the store or asks the remote service.
// `tag` is the pass's log tag, which a failure is logged under.
ReadMark begin_background_read(SqliteRepository& database, std::string_view tag);

// Inside the pass's writing transaction, so no save lands between it and the
// write: true when `row` was not saved since `mark`. Otherwise logs
// "[tag] Kept {row} as saved: the user changed it during the read" and
// answers false. A revision that cannot be read counts as changed.
bool unchanged_since(SqliteRepository& database, const ReadMark& mark, const RevisionKey& row, std::string_view tag);

// The same test without its line, for a pass that decides a saved row
// again: true when `row` was saved since `mark` (or its revision cannot be
// read, then logged).
bool saved_since_mark(SqliteRepository& database, const ReadMark& mark, const RevisionKey& row, std::string_view tag);

// The same test for many rows of one kind in one read: the keys (as
// revision_id gives them) of the rows saved since `mark`. Every row counts as
// saved when they cannot be read (`all`).
struct SavedRows {
  bool all = false;
  std::unordered_set<std::string> keys;
  bool contains(const RevisionKey& row) const;
};
SavedRows saved_since(SqliteRepository& database, const ReadMark& mark, RevisionKey::Kind kind, std::string_view tag);

// For one row written after a wait on a peer (a search, a fetch): the mark
// taken now, before the wait, and the test of `row` against it that the
// write's transaction asks (unchanged_since, logged under `tag`).
std::function<bool(SqliteRepository&)> guard_row_from_now(SqliteRepository& database, RevisionKey row, std::string tag);

// Logs the line unchanged_since logs for a row it keeps.
void log_kept(const RevisionKey& row, std::string_view tag);

// A user save of `row`, inside the save's transaction, once the row is
// written (a refused save counts nothing): false, logged under `tag`, when
// the bump cannot be stored.
bool count_user_save(SqliteRepository& database, const RevisionKey& row, std::string_view tag);

// "card {id}", "unit {product}/{serial}", "product {id}", "recipient field
// {recipient}/{field}": the row as log lines and SavedRows name it.
std::string revision_id(const RevisionKey& row);

}  // namespace mw::actions
