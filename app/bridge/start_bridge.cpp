/*
 * Gets a repository, either the caller's or one opened here, builds the handler over it and gives
 * that handler to the server. Errors from the database step are passed up before any handler or
 * server exists.
 */
#include "app/bridge/start_bridge.h"

#include <filesystem>
#include <system_error>

#include "app/bridge/app_bridge_handler.h"
#include "app/bridge/ui_poster.h"
#include "app/window/main_window.h"
#include "platform/known_folders.h"
#include "service/db/database_path.h"
#include "service/db/repository.h"
#include "snagrove/server_module.h"

namespace mw {

std::expected<std::shared_ptr<SqliteRepository>, std::string> bridge_database() {
  const std::optional<std::filesystem::path> path = database_path();
  if (!path) return std::unexpected(std::string("db_path: the roaming application-data folder cannot be determined"));
  // The folder must exist before the open below; a set error code stops here and names the folder.
  if (const auto error = platform::create_private_folders(path->parent_path()))
    return std::unexpected("snagrove db: cannot create " + path->parent_path().string() + ": " + error.message());
  auto repository = SqliteRepository::open(*path);
  if (!repository) return std::unexpected("snagrove db: " + to_string(repository.error()));
  return std::move(*repository);
}

std::expected<std::shared_ptr<AppBridgeHandler>, std::string> start_bridge(
    MainWindow& window, std::optional<AppConfig> config, std::shared_ptr<SqliteRepository> repository) {
  if (!repository) {
    auto own = bridge_database();
    if (!own) return std::unexpected(std::move(own.error()));
    repository = std::move(*own);
  }
  auto handler =
      std::make_shared<AppBridgeHandler>(window.as_weak(), std::move(repository), std::move(config), ui_poster());
  // The server and the caller get the same handler object, so a guild adopted later through the
  // returned pointer shows up in the bridge's answers.
  snagrove::start_server_from_module(handler);
  return handler;
}

}  // namespace mw
