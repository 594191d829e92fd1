#pragma once
// What one read-only query may take besides its rows: SQLite's heap, the
// temporary files its sorts and transient tables spill to, and its time.
// SQLite bounds neither per connection (its heap limits hold for the whole
// process, the main store included), so the query's thread carries a
// budget while it runs: every SQLite allocation that thread makes counts
// against it, and the query's connection opens its temporary files through
// a VFS that counts their bytes and looks at the time limit on each read and
// write, which is where a large sort spends its time inside one step.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>

namespace mw {

struct QueryDeadline {
  std::chrono::steady_clock::time_point at = std::chrono::steady_clock::time_point::max();
  bool passed = false;
};

// True once `deadline` has passed (and from then on).
bool deadline_passed(QueryDeadline& deadline);

// The bounds of the query running on this thread, from construction to
// destruction; one at a time per thread. Not copied, not moved: the files it
// counts point at it.
class QueryBudget {
 public:
  QueryBudget(std::size_t max_heap_bytes, std::size_t max_temp_bytes, QueryDeadline& deadline);
  ~QueryBudget();
  QueryBudget(const QueryBudget&) = delete;
  QueryBudget& operator=(const QueryBudget&) = delete;

  std::size_t max_heap_bytes() const { return max_heap_; }
  std::size_t max_temp_bytes() const { return max_temp_; }
  // An allocation or a temporary write was refused for want of room.
  bool heap_exceeded() const { return heap_exceeded_; }
  bool temp_exceeded() const { return temp_exceeded_; }

  // Used by the allocator and the VFS.
  bool room_for_heap(std::size_t bytes);
  void add_heap(std::size_t bytes);
  void give_heap(std::size_t bytes);
  bool take_temp(std::size_t bytes);
  void give_temp(std::size_t bytes);
  QueryDeadline& deadline() { return deadline_; }

 private:
  std::size_t max_heap_;
  std::size_t max_temp_;
  std::size_t heap_used_ = 0;
  std::size_t temp_used_ = 0;
  bool heap_exceeded_ = false;
  bool temp_exceeded_ = false;
  QueryDeadline& deadline_;
};

// Makes SQLite's allocations count against the budget of the thread that
// makes them. Must run before SQLite is first used (sqlite::open calls it);
// false when SQLite was already initialised, and then no heap is bounded.
bool install_query_heap_accounting();
bool query_heap_accounting_installed();

// The name of the VFS whose temporary files count against the budget of the
// thread that opens them; the database file itself and its WAL pass through
// to the default VFS unchanged.
const char* bounded_temp_vfs_name();

}  // namespace mw
