#pragma once
// Diagnostics: one line per event on standard error, each starting with the
// bracketed tag of the operation that wrote it ("[sync] ...").

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace mw {

// Writes `text` and a newline to standard error in one write, so lines from
// different threads never interleave. Control characters in `text` are
// written as visible escapes (see `log_escaped`), so a value from the store
// or a remote service can neither start a line of its own nor put raw
// terminal controls or NULs on standard error.
void log_line(std::string_view text);

template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  log_line(fmt::format(format, std::forward<Args>(args)...));
}

// `text` with every C0 control, DEL, C1 control and format character
// (text::is_format_char) written as an escape ("\n", "\r", "\t", "\0", else
// "\x1b", "\u0085", "\u202e") and every byte that is not part of well-formed
// UTF-8 as "\xNN". Everything else, backslashes included, is kept as it is.
std::string log_escaped(std::string_view text);

// An outside id as a log line names it: its first 64 bytes, then "…" when it
// is longer, so a hostile id cannot fill the log.
std::string log_id(std::string_view id);

// Flushes standard error; called once before the process ends with _Exit.
void flush_log();

}  // namespace mw
