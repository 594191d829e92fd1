#pragma once
// Writes to GitHub whose outcome is not known: an issue create or a sub-issue
// link that was ended at its deadline or killed, or that failed after GitHub
// had taken it. GitHub may hold what such a write made, so the next attempt
// at the same write looks for it before it writes again. Held for the whole
// process (every client of the process writes the one repository); any
// thread.

#include <string>
#include <string_view>

namespace mw::github {

// Records that the write named `key` may have reached GitHub.
void mark_unsure(std::string_view key);
// The write named `key` is settled: found, or known not to have been made.
void clear_unsure(std::string_view key);
bool is_unsure(std::string_view key);

// Test-only: forgets every mark, so one test's time-outs never reach the next.
void forget_unsure_writes();

}  // namespace mw::github
