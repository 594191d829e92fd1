#include "app/board/picture.h"

#include <atomic>
#include <system_error>

namespace mw {
namespace {

std::atomic<PictureCheck> installed_check{nullptr};

// The version of a file from its modification time and size: mixed in
// unsigned arithmetic, which wraps where the signed product of a time in
// nanoseconds would overflow.
std::int64_t file_version(std::filesystem::file_time_type modified, std::uintmax_t size) {
  const auto time = static_cast<std::uint64_t>(modified.time_since_epoch().count());
  return static_cast<std::int64_t>(time * 31u + static_cast<std::uint64_t>(size));
}

}  // namespace

void set_picture_check(PictureCheck check) { installed_check.store(check, std::memory_order_release); }

Picture picture_file(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return {};
  const auto size = std::filesystem::file_size(file, error);
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return {};
  Picture picture{.path = file, .version = file_version(modified, size)};
  const PictureCheck check = installed_check.load(std::memory_order_acquire);
  if (check && !check(picture)) return {};
  return picture;
}

}  // namespace mw
