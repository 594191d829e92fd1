#pragma once
// The program's folders in the roaming and local application-data folders
// hold names, e-mail addresses and prescription values: none of it is for
// another account to read.

#include <cstddef>

namespace mw {

// Takes the group's and others' rights off the program's two folders and all
// they hold (what an earlier version left by the umask), logging one line
// when anything changed. Returns how many files and folders it changed.
std::size_t keep_program_files_private();

// Removes the request files that runs of earlier versions handed gh through
// the temporary folder and left there when they were ended during the call
// (issue titles with names, prescription values, notes): regular files of
// this account whose names those versions gave them. gh gets its requests on
// standard input now, so no run of this one leaves any. Returns how many it
// removed, logging one line when it removed any.
std::size_t remove_requests_earlier_runs_left();

}  // namespace mw
