/*
 * Writes and reads whole files through raw descriptors, carrying failures as errno values until a
 * public function turns them into text or an error_code. Writers go through write_whole, which
 * fills a temporary file, syncs it and renames it over the target; create_private_file alone
 * creates its file directly. Readers go through read_regular, which checks the type and size of
 * the opened descriptor rather than of the path, so the file checked is the file read.
 */
#include "platform/temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/debug_form.h"
#include "platform/known_folders.h"

namespace mw::platform {
namespace {

// write may accept only part of the data, so the loop drops what was taken and goes on with the
// rest. On false, errno is still that of the failed write, which write_whole relies on.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// mkstemps on `dir/<prefix>XXXXXX<suffix>`; returns the fd and fills `path`.
int make_unique_file(const std::filesystem::path& dir, std::string_view prefix, std::string_view suffix,
                     std::filesystem::path& path) {
  // For a prefix ".notes.txt." and suffix ".tmp" the template ends in ".notes.txt.XXXXXX.tmp".
  // mkstemps replaces the six X's in this buffer, and needs the suffix length to find them.
  std::string templ = (dir / std::string(prefix)).string();
  templ += "XXXXXX";
  templ += suffix;
  const int fd = ::mkstemps(templ.data(), static_cast<int>(suffix.size()));
  if (fd >= 0) {
    ::fchmod(fd, 0600);
    path = templ;
  }
  return fd;
}

// write_file_atomically with the errno of the failure, 0 on success.
int write_whole(const std::filesystem::path& target, std::string_view contents) {
  // A bare file name has no parent, so it is written in the current folder. The temporary file
  // shares the target's folder because rename cannot cross file systems.
  const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  if (const auto made = create_private_folders(dir)) return made.value();
  std::filesystem::path tmp;
  const int fd = make_unique_file(dir, "." + target.filename().string() + ".", ".tmp", tmp);
  if (fd < 0) return errno;
  // The data is synced before the rename, so that after a crash the target's name does not stand
  // for contents that never reached the disk.
  bool ok = write_all(fd, contents) && ::fsync(fd) == 0;
  // Kept at once, since close and unlink may overwrite errno. It has a meaning only when `ok` is
  // false; a failed rename sets errno afresh.
  const int err = errno;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), target.c_str()) != 0) {
    const int rename_err = ok ? errno : err;
    ::unlink(tmp.c_str());
    return rename_err;
  }
  return 0;
}

// The regular file at `path` into `out`: all of it, or EFBIG when it holds
// more than `max_bytes` (`whole`), else its first `max_bytes` bytes. 0, or the
// errno of the failure (EINVAL when it is no regular file). O_NONBLOCK: the
// open of a FIFO waits for no writer, and fstat refuses it before any read.
int read_regular(const std::filesystem::path& path, std::size_t max_bytes, bool whole, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  // The file may grow while it is read: one byte past the cap tells.
  const std::size_t limit = whole && max_bytes < std::numeric_limits<std::size_t>::max() ? max_bytes + 1 : max_bytes;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else if (whole && static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    // A file already too large is refused before anything is read or reserved.
    err = EFBIG;
  } else {
    // The reported size only guides the reservation: some files, such as those under /proc, report
    // 0 yet have contents, so the loop reads until end of file or the limit.
    out.reserve(std::min(limit, static_cast<std::size_t>(st.st_size)));
    char buf[65536];
    while (out.size() < limit) {
      const ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err = errno;
        break;
      }
      if (n == 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    // With a cap of 10 the limit is 11: a file that grew to 20 bytes after fstat stops at 11 bytes
    // read and fails here, while one of exactly 10 passes.
    if (err == 0 && whole && out.size() > max_bytes) err = EFBIG;
  }
  ::close(fd);
  return err;
}

std::string read_error_text(int err, std::size_t max_bytes) {
  if (err == EINVAL) return "not a regular file";
  if (err == EFBIG) return fmt::format("larger than {} bytes", max_bytes);
  return errno_text(err);
}

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view contents) {
  if (const int err = write_whole(target, contents)) return std::unexpected(errno_text(err));
  return {};
}

std::error_code copy_file_privately(const std::filesystem::path& from, const std::filesystem::path& to,
                                    std::size_t max_bytes) {
  // The source is held in memory in full before the target is touched, so a failed read leaves
  // `to` as it was.
  std::string contents;
  if (const int err = read_regular(from, max_bytes, true, contents)) return {err, std::system_category()};
  if (const int err = write_whole(to, contents)) return {err, std::system_category()};
  return {};
}

std::error_code create_private_file(const std::filesystem::path& path) {
  // O_EXCL makes the test for an existing file and the creation one step, so two callers racing
  // here cannot both create it; the loser gets EEXIST, which counts as success.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? std::error_code() : std::error_code(errno, std::system_category());
  ::fchmod(fd, 0600);
  ::close(fd);
  return {};
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  std::string contents;
  if (const int err = read_regular(path, max_bytes, true, contents))
    return std::unexpected(read_error_text(err, max_bytes));
  return contents;
}

std::expected<std::string, std::string> read_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
  std::string contents;
  if (const int err = read_regular(path, max_bytes, false, contents))
    return std::unexpected(read_error_text(err, max_bytes));
  return contents;
}

}  // namespace mw::platform
