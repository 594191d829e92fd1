/*
 * Finds the base folders from environment variables and restricts access to folders and files. The
 * lookups take only absolute values and fall back to HOME or a fixed path. create_private_folders
 * makes a missing path from the top down, while make_owner_only walks a tree that already exists.
 */
#include "platform/known_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace mw::platform {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  std::filesystem::path p(value);
  if (!p.is_absolute()) return std::nullopt;  // XDG: relative values are ignored
  return p;
}

std::optional<std::filesystem::path> xdg_dir(const char* var, std::string_view home_suffix) {
  if (auto p = absolute_env(var)) return p;
  // With XDG_DATA_HOME unset and HOME set to /home/u, the local folder is /home/u/.local/share.
  if (auto home = absolute_env("HOME")) return *home / home_suffix;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> roaming_app_data_dir() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> local_app_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path temp_dir() {
  if (auto p = absolute_env("TMPDIR")) return *p;
  return "/tmp";
}

std::error_code create_private_folders(const std::filesystem::path& dir) {
  std::error_code ec;
  if (dir.empty() || std::filesystem::is_directory(dir, ec)) return {};
  // mkdir makes one level, so the parents come first. The root folder is its own parent, and the
  // comparison ends the recursion there.
  if (const auto parent = dir.parent_path(); !parent.empty() && parent != dir)
    if (const auto failed = create_private_folders(parent)) return failed;
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int err = errno;
    // Another process may have made the folder since the check above, which counts as success. The
    // error is saved first because this call may change errno.
    if (err == EEXIST && std::filesystem::is_directory(dir, ec)) return {};
    return {err, std::system_category()};
  }
  // The umask can only have taken rights away; this gives the owner's back.
  ::chmod(dir.c_str(), 0700);
  return {};
}

std::size_t make_owner_only(const std::filesystem::path& root) {
  std::size_t changed = 0;
  const auto tighten = [&](const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) return;
    if ((st.st_mode & 077) == 0) return;
    // Keeps the owner's bits alone: 0644 becomes 0600 and 0755 becomes 0700.
    if (::chmod(path.c_str(), st.st_mode & 0700) == 0) ++changed;
  };
  std::error_code ec;
  // symlink_status does not follow links, so a root that is itself a link is left alone.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(root, ec))) return 0;
  tighten(root);
  // An error ends the walk early, and the count reached so far is returned.
  for (std::filesystem::recursive_directory_iterator
           it(root, std::filesystem::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec))
    tighten(it->path());
  return changed;
}

}  // namespace mw::platform
