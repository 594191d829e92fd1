#pragma once
// A walk over whole tables beside a board being built, kept small: the sorts
// spill to a temporary file past a few hundred KiB, where with temporary
// storage in memory they would hold every row (megabytes at 10,000 cards),
// and the page cache stays as small; afterwards the settings are back and
// the cache's pages are handed back, since nothing reads them again before
// the next walk (a page read again comes from the system's file cache).

#include <cstdint>
#include <optional>
#include <utility>

#include "service/db/sqlite.h"

namespace mw {

class BoundedWalk {
 public:
  // Each setting is best effort: a walk without it only costs more memory.
  explicit BoundedWalk(sqlite::Db db);
  ~BoundedWalk();
  BoundedWalk(const BoundedWalk&) = delete;
  BoundedWalk& operator=(const BoundedWalk&) = delete;

 private:
  sqlite::Db db_;
  std::optional<std::int64_t> cache_size_;
  std::optional<std::int64_t> temp_store_;
};

// Runs `walk` bounded. A sort runs before the first row is handed over, so a
// walk that failed before `visited` was set (a sort that could not spill: no
// writable temporary folder, a full disk) runs again as before, no row given
// twice.
template <class Walk>
auto walk_bounded(sqlite::Db db, const bool& visited, Walk&& walk) {
  auto read = [&] {
    const BoundedWalk bounded(db);
    return walk();
  }();
  if (!read && !visited) read = walk();
  return read;
}

}  // namespace mw
