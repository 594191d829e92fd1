#include "app/startup/private_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The names those versions gave them: `<prefix>[<part>-]XXXXXX<suffix>`,
// the six places filled by mkstemps from the letters and digits. A name of
// any other form is none of theirs, however alike: it may be the user's own
// ("merro-win-user-notes-backup.txt").
enum class Part { None, Number, Key };
struct RequestFileName {
  std::string_view prefix;
  Part part;  // what they put between the prefix and the six places
  std::string_view suffix;
};
constexpr std::array<RequestFileName, 9> kRequestFiles = {{
    {"merro-win-issue-", Part::None, ".json"},        // issue creates
    {"merro-win-issue-body-", Part::None, ".txt"},    // issue bodies
    {"merro-win-issue-title-", Part::None, ".json"},  // issue titles
    {"merro-win-comment-", Part::Number, ".txt"},     // comments, by issue number
    {"merro-win-graphql-", Part::None, ".json"},      // GraphQL requests
    {"merro-win-orphan-commit-", Part::None, ".json"},
    {"merro-win-product-images-orphan-commit-", Part::None, ".json"},
    {"product-image-upload-", Part::Key, ".json"},  // by product id
    {"avatar-upload-", Part::Key, ".json"},         // by recipient key
}};
constexpr std::size_t kTemplatePlaces = 6;

bool is_template_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool has_form(std::string_view name, const RequestFileName& form) {
  if (!name.starts_with(form.prefix) || !name.ends_with(form.suffix)) return false;
  std::string_view middle = name.substr(form.prefix.size());
  middle.remove_suffix(std::min(form.suffix.size(), middle.size()));
  if (middle.size() < kTemplatePlaces) return false;
  const std::string_view places = middle.substr(middle.size() - kTemplatePlaces);
  if (!std::ranges::all_of(places, is_template_character)) return false;
  const std::string_view part = middle.substr(0, middle.size() - kTemplatePlaces);
  switch (form.part) {
    case Part::None:
      return part.empty();
    case Part::Number:
      return part.size() >= 2 && part.ends_with('-') &&
             std::ranges::all_of(part.substr(0, part.size() - 1), [](char c) { return c >= '0' && c <= '9'; });
    case Part::Key:
      return part.size() >= 2 && part.ends_with('-');
  }
  return false;
}

bool is_request_file(std::string_view name) {
  return std::ranges::any_of(kRequestFiles, [&](const RequestFileName& form) { return has_form(name, form); });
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
