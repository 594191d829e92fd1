#include "app/startup/private_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/board/archive.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "service/db/database_path.h"

namespace mw {

std::size_t keep_program_files_private() {
  std::size_t changed = 0;
  if (const auto database = database_path()) changed += platform::make_owner_only(database->parent_path());
  changed += platform::make_owner_only(archive_store_path().parent_path());
  if (changed > 0) logf("[startup] Made {} files and folders readable by their owner only", changed);
  return changed;
}

namespace {

// `<prefix>XXXXXX<suffix>`, as those versions made them with mkstemps.
struct RequestFileName {
  std::string_view prefix;
  std::string_view suffix;
};
constexpr std::array<RequestFileName, 4> kRequestFiles = {{
    {"merro-win-", ".txt"},   // issue bodies and comments
    {"merro-win-", ".json"},  // issue creates and titles, GraphQL requests, orphan commits
    {"product-image-upload-", ".json"},
    {"avatar-upload-", ".json"},
}};

bool is_request_file(std::string_view name) {
  for (const auto& [prefix, suffix] : kRequestFiles)
    if (name.size() >= prefix.size() + 6 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix))
      return true;
  return false;
}

}  // namespace

std::size_t remove_requests_earlier_runs_left() {
  std::size_t removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(platform::temp_dir(), error)) {
    if (!is_request_file(entry.path().filename().string())) continue;
    struct stat st {};
    // Never through a link, and never another account's file.
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (std::filesystem::remove(entry.path(), error)) ++removed;
  }
  if (removed > 0) logf("[startup] Removed {} request files an earlier run left in the temporary folder", removed);
  return removed;
}

}  // namespace mw
