#include "app/startup/private_files.h"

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

}  // namespace mw
