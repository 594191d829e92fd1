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

}  // namespace mw
