/*
 * Opens a lock file and retries a non-blocking flock until it is granted or the deadline passes;
 * the object that owns the descriptor closes it, which releases the lock.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "platform/debug_form.h"
#include "platform/known_folders.h"

namespace mw::platform {

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    // Assigning over a held lock releases that one first; the source is left with -1, so its
    // destructor closes nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  if (path.has_parent_path())
    if (const auto ec = create_private_folders(path.parent_path())) return std::unexpected(ec.message());
  // Without O_CLOEXEC a program started by exec would inherit the descriptor and keep the lock
  // held after this owner closes its own.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errno_text(errno));
  FileLock lock(fd);
  // Polled rather than blocking, so the wait has a bound without signals.
  constexpr auto kRetryEvery = std::chrono::milliseconds(10);
  const auto until = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return std::unexpected(errno_text(errno));
    // Checked after a failed try, so a zero `wait` still tries once; 25 ms tries at about 0, 10,
    // 20 and 30.
    if (std::chrono::steady_clock::now() >= until)
      return std::unexpected(fmt::format("held elsewhere for more than {} ms", wait.count()));
    std::this_thread::sleep_for(kRetryEvery);
  }
  return lock;
}

}  // namespace mw::platform
