#pragma once
// Whole-file writes through a temporary file (mode 0600, a unique name from
// mkstemps) renamed over the target, and capped reads. Every file made here
// is readable by its owner only, whatever the umask: the program's files hold
// personal data. Nothing is written to the temporary folder: a request for a
// child goes on its standard input.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace mw::platform {

// Writes `contents` to a temporary file beside `target` and renames it over
// `target`, so a reader sees the old file or the new one, never a part. The
// file is 0600; missing parent folders are created 0700.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

// Copies `from` whole over `to` (0600, written as above). The error is the
// system's: no_such_file_or_directory when `from` is missing; a `from` that is
// no regular file gives invalid_argument and one larger than `max_bytes`
// file_too_large, and nothing is copied.
std::error_code copy_file_privately(const std::filesystem::path& from, const std::filesystem::path& to,
                                    std::size_t max_bytes);

// Creates `path` empty and 0600 when it is missing and its folder exists; an
// existing file is left as it is.
std::error_code create_private_file(const std::filesystem::path& path);

// Reads a whole regular file of at most `max_bytes`; the error text carries
// the cause. Anything else in its place (a FIFO, a device, a link to one) is
// refused without a byte read from it and without waiting for a writer, as
// is a file larger than the cap.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path,
                                                  std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// The first `max_bytes` bytes of a regular file (all of it when it is
// shorter), refused as read_file refuses what is no regular file.
std::expected<std::string, std::string> read_file_start(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace mw::platform
