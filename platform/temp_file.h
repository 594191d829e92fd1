#pragma once
// Private temporary files (mode 0600, unique names from mkstemps) for bodies
// handed to child processes, and whole-file writes through a temporary file
// renamed over the target.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mw::platform {

// A file in the temporary folder named `<prefix>XXXXXX<suffix>`, removed when
// the object is destroyed. One file per call, so concurrent callers never
// share one.
class PrivateTempFile {
 public:
  static std::expected<PrivateTempFile, std::string> create(std::string_view prefix, std::string_view suffix,
                                                            std::string_view contents);
  PrivateTempFile(PrivateTempFile&& other) noexcept;
  PrivateTempFile& operator=(PrivateTempFile&& other) noexcept;
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  ~PrivateTempFile();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateTempFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// Writes `contents` to a temporary file beside `target` and renames it over
// `target`, so a reader sees the old file or the new one, never a part.
// Creates missing parent folders.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view contents);

// Reads a whole file; the error text carries the cause.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace mw::platform
