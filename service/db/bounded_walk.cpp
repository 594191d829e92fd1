/*
 * Notes the connection's cache and temporary-storage settings, lowers them for the object's
 * lifetime and restores them at its end; a negative cache_size counts KiB, so -256 means 256 KiB.
 */
#include "service/db/bounded_walk.h"

#include <fmt/format.h>

namespace mw {

BoundedWalk::BoundedWalk(sqlite::Db db) : db_(db) {
  const auto setting = [&](const char* sql) {
    return sqlite::query_first(db_, sql, [](sqlite::ColumnReader& r) { return r.int64(0); });
  };
  if (auto size = setting("PRAGMA cache_size"); size && *size) cache_size_ = **size;
  if (auto store = setting("PRAGMA temp_store"); store && *store) temp_store_ = **store;
  (void)sqlite::exec(db_, "PRAGMA temp_store = FILE; PRAGMA cache_size = -256");
}

BoundedWalk::~BoundedWalk() {
  // Only a setting that was read successfully is put back.
  if (temp_store_) (void)sqlite::exec(db_, fmt::format("PRAGMA temp_store = {}", *temp_store_).c_str());
  if (cache_size_) (void)sqlite::exec(db_, fmt::format("PRAGMA cache_size = {}", *cache_size_).c_str());
  sqlite3_db_release_memory(db_);
}

}  // namespace mw
