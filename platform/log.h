#pragma once
// Diagnostics: one line per event on standard error, each starting with the
// bracketed tag of the operation that wrote it ("[sync] ...").

#include <fmt/format.h>

#include <string_view>

namespace mw {

// Writes `text` and a newline to standard error in one write, so lines from
// different threads never interleave.
void log_line(std::string_view text);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  log_line(fmt::format(format, std::forward<Args>(args)...));
}

// Flushes standard error; called once before the process ends with _Exit.
void flush_log();

}  // namespace mw
