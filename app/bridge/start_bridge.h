#pragma once
// Start-up's side of the debug bridge: the bridge's own database when there
// is no live client to share one with, and the one call that builds the
// handler and starts the bridge thread. UI thread, once, after the window
// exists and before it runs.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/core/config.h"

namespace mw {

class MainWindow;
class SqliteRepository;

// Opens "merrowin.db" at database_path(), creating its folder when missing.
// Fails with a text that starts "db_path" when the folder cannot be named,
// "snagrove db" when the database cannot be opened.
std::expected<std::shared_ptr<SqliteRepository>, std::string> bridge_database();

class AppBridgeHandler;

// Builds the handler over the window, `repository` (the bridge's own from
// bridge_database() when null) and a copy of `config`, and starts the bridge
// thread; the handler, for what start-up learns later. Fails only when the
// bridge's own database cannot be had; a bridge that cannot bind its port
// leaves the program running without it.
std::expected<std::shared_ptr<AppBridgeHandler>, std::string> start_bridge(
    MainWindow& window, std::optional<AppConfig> config, std::shared_ptr<SqliteRepository> repository = nullptr);

}  // namespace mw
