#pragma once
// Writes to GitHub whose outcome is not known: an issue create or a sub-issue
// link that is under way, was ended at its deadline or killed, or failed
// after GitHub had taken it. GitHub may hold what such a write made, so the
// next attempt at the same write looks for it before it writes again. Held
// for the whole process (every client of the process writes the one
// repository); any thread.
//
// Once `keep_unsure_writes_in` names a file, the marks outlive the process:
// a quit while a create hangs, or right after one timed out, leaves its mark
// for the next start. The file holds one mark a line, "<unix seconds>
// <key>", the key percent-encoded.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace mw::github {

// Bounds on the file, which is local input like any other.
inline constexpr std::size_t kUnsureFileMaxBytes = 256 * 1024;
// A damaged file larger than this is not copied to "<file>.bad", and so is
// never written over.
inline constexpr std::size_t kUnsureBadCopyMaxBytes = 1024 * 1024;
inline constexpr std::size_t kUnsureMaxMarks = 256;
inline constexpr std::size_t kUnsureMaxKeyBytes = 256;  // longer keys are kept in memory only
// A file this program wrote is always read whole: every key escaped in full
// after a time of at most 20 digits.
static_assert(kUnsureMaxMarks * (20 + 1 + 3 * kUnsureMaxKeyBytes + 1) <= kUnsureFileMaxBytes);
// A mark this old guards a write nobody attempts any more (a card removed,
// a product form given up).
inline constexpr std::chrono::days kUnsureMaxAge{90};

// Records that the write named `key` may have reached GitHub. With more than
// kUnsureMaxMarks marks, the oldest is forgotten.
void mark_unsure(std::string_view key);
// The write named `key` is settled: found, or known not to have been made.
void clear_unsure(std::string_view key);
bool is_unsure(std::string_view key);

// Reads the marks an earlier run left in `file` (call once at start, before
// anything can create an issue) and from then on writes every mark added or
// cleared to it, through a temporary file renamed over it. Another running
// copy of the program may share the file: each change takes an exclusive
// lock on "<file>.lock", reads the file again and writes it with only this
// process's own change, so neither copy drops the other's marks. A lock not
// had within a short wait is logged and the change is made without it. No
// file means no marks. A bad line costs that line; a file read with errors is kept as
// "<file>.bad" before it is written over. Marks past kUnsureMaxAge are
// dropped.
void keep_unsure_writes_in(std::filesystem::path file);

// Test-only: how long a change waits for the lock (until
// `forget_unsure_writes`).
void set_unsure_lock_wait(std::chrono::milliseconds wait);

// Test-only: forgets every mark and the file, so one test's time-outs never
// reach the next (and a test can start a fresh process state).
void forget_unsure_writes();

}  // namespace mw::github
