#include "snagrove/server_module.h"

#include <fmt/format.h>

#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/thread.h"
#include "snagrove/server_entry.h"
#include "snagrove/server_stamp.h"

namespace mw::snagrove {
namespace {

using Loaded = std::expected<const ServerModule*, std::string>;

Loaded open_module() {
  const auto path = platform::beside_executable(kServerModuleFile);
  if (!path) return std::unexpected(path.error());
  return open_server_module(*path);
}

// The one load of the process: begun by begin_loading_server_module or by
// the first start, finished once, read by the start and by the exit.
struct ModuleLoad {
  std::mutex mutex;
  std::condition_variable done;
  bool begun = false;             // guarded by mutex
  std::optional<Loaded> outcome;  // guarded by mutex
};

ModuleLoad& module_load() {
  static ModuleLoad instance;
  return instance;
}

void finish_load() {
  Loaded loaded = open_module();
  if (!loaded) logf("[snagrove] Failed to load the bridge's server: {}", loaded.error());
  ModuleLoad& load = module_load();
  std::lock_guard lock(load.mutex);
  load.outcome = std::move(loaded);
  load.done.notify_all();
}

// True when the caller is the one to load the module.
bool claim_load() {
  ModuleLoad& load = module_load();
  std::lock_guard lock(load.mutex);
  return !std::exchange(load.begun, true);
}

}  // namespace

std::expected<const ServerModule*, std::string> open_server_module(const std::filesystem::path& path) {
  ServerModuleStampEntry stamp = nullptr;
  ServerModuleEntry entry = nullptr;
  const auto library = platform::SharedLibrary::open_resolved(
      path.string(), platform::Symbol{kServerModuleStampEntry, stamp}, platform::Symbol{kServerModuleEntry, entry});
  if (!library) return std::unexpected(library.error());
  // Compared before the table is read: another build's table may differ.
  const char* theirs = stamp();
  if (theirs == nullptr || std::string_view(theirs) != kServerModuleStamp) {
    return std::unexpected(fmt::format("{} is of another build (stamp {}, the program's {})", path.string(),
                                       theirs ? std::string_view(theirs).substr(0, 64) : "none", kServerModuleStamp));
  }
  return entry();
}

void begin_loading_server_module() {
  if (!claim_load()) return;
  // spawn_detached has logged why it could not; the load then costs the
  // caller's time instead of running beside it.
  if (!spawn_detached("snagrove-load", finish_load)) finish_load();
}

void start_server_from_module(std::shared_ptr<BridgeHandler> handler) {
  if (claim_load()) finish_load();
  ModuleLoad& load = module_load();
  std::unique_lock lock(load.mutex);
  load.done.wait(lock, [&] { return load.outcome.has_value(); });
  const Loaded loaded = *load.outcome;
  lock.unlock();
  if (loaded) (*loaded)->start_debug_server(std::move(handler));
}

bool wait_for_module_answers(std::chrono::milliseconds limit) {
  ModuleLoad& load = module_load();
  std::optional<Loaded> loaded;
  {
    std::lock_guard lock(load.mutex);
    loaded = load.outcome;
  }
  if (!loaded || !*loaded) return true;
  return (**loaded)->wait_for_answers(limit);
}

}  // namespace mw::snagrove
