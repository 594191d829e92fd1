#pragma once
// Detached worker threads. Every thread the program starts goes through
// spawn_detached, which names it and catches anything thrown at its root.

#include <functional>
#include <string>
#include <string_view>

namespace mw {

// Names the calling thread; Linux keeps at most 15 bytes, cut on a UTF-8
// character boundary.
void set_current_thread_name(std::string_view name);

// Starts a detached thread named `name` running `body`. An exception that
// escapes `body` is logged as "[<name>] thread failed: <what>". Returns false
// when the thread could not be started.
bool spawn_detached(std::string name, std::function<void()> body);

// Hands the memory the allocator holds free back to the system, from every
// thread's pool: after a large structure was freed, so that the next one
// reuses pages instead of adding to the process's size.
void release_free_memory();

// Keeps the allocator to two pools for all threads, where it would give each
// new thread its own up to eight per core. The program's threads allocate
// little at once, but each pool keeps the pages its thread once used: with
// 10,000 cards read on one worker and checked again on the sync thread, the
// extra pools kept over a megabyte more resident than two do, and two pools
// keep the first frame as quick as many. Called first in the program,
// before any thread starts.
void limit_allocator_pools();

}  // namespace mw
