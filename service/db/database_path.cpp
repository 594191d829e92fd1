/*
 * Builds the database path from the roaming folder without creating or checking anything on disk.
 */
#include "service/db/database_path.h"

#include "platform/known_folders.h"

namespace mw {

std::optional<std::filesystem::path> database_path() {
  auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return std::nullopt;
  return *roaming / "Merrowin" / "merrowin.db";
}

}  // namespace mw
