#pragma once
// An exclusive advisory lock (flock) on a lock file, for files that more than
// one running copy of the program rewrites: each takes the lock, re-reads the
// file, changes it and writes it back before letting go.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>

namespace mw::platform {

// Holds the lock until it is destroyed (closing the descriptor lets go; a
// process that dies lets go as well). Move-only.
class FileLock {
 public:
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  friend std::expected<FileLock, std::string> lock_file(const std::filesystem::path&, std::chrono::milliseconds);
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Takes the lock on `path` (created with its folders, mode 0600, when
// missing; never removed, since removing it would let two copies lock two
// different files), trying again until `wait` has passed. Two opens of one path
// exclude each other even within one process. The error text says why: the
// lock stayed held past `wait`, or the file could not be opened.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path, std::chrono::milliseconds wait);

}  // namespace mw::platform
