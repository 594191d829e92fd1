#pragma once
// Start-up: the state the window's handlers share, and the one pass that
// chooses the service client, fills the board and installs the handlers.
// Everything here runs once, on the UI thread, before the window is shown;
// the handlers, the catalogue timer and the bridge keep their own shares of
// the state afterwards.

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/catalog_poll.h"
#include "app/config.h"
#include "app/dashboard/discovery.h"
#include "app/handlers/board_cells.h"
#include "app/service_client.h"
#include "app/sync/locked_list.h"
#include "app/sync/sync_thread.h"
#include "app/sync_results.h"
#include "app/sync_view_models.h"
#include "app/window/rows.h"
#include "integrations/github/project_client.h"
#include "service/security/secret_store.h"

namespace mw {

class LiveClient;
class MainWindow;
class SqliteRepository;

// One option of the project's single-select field "Purpose".
struct PurposeOption {
  std::string name;
  std::string id;
  std::string color;  // "#rrggbb"

  bool operator==(const PurposeOption&) const = default;
};

// The Purpose options, read at start-up; workers may hold them too.
struct PurposeOptions {
  std::mutex mutex;
  std::vector<PurposeOption> options;
};

// Everything start-up makes for the handlers. The UI cells are touched on
// the UI thread only; the others are guarded for the threads that share them.
struct StartupState {
  bool configured = false;
  std::shared_ptr<ServiceClient> service_client;
  // UI cell: the live client whose sync runs; a settings save replaces it.
  std::shared_ptr<std::shared_ptr<LiveClient>> syncing_client = std::make_shared<std::shared_ptr<LiveClient>>();
  std::optional<WorkerContext> worker_context;
  // UI cell: the repository of the client in use (a later settings save may
  // put another one in).
  std::shared_ptr<std::shared_ptr<SqliteRepository>> current_database =
      std::make_shared<std::shared_ptr<SqliteRepository>>();
  std::shared_ptr<SharedDatabase> shared_database;
  std::shared_ptr<PurposeOptions> purpose_options = std::make_shared<PurposeOptions>();
  std::shared_ptr<LockedList<ProjectRecipientEntry>> recipient_list;
  std::optional<AppConfig> current_config;
  std::shared_ptr<std::atomic<bool>> sync_now;
  // UI cells: every board row unfiltered, the rows a sync left for the
  // `sync-cards-updated` handler, navigation and archive records.
  std::shared_ptr<std::vector<CardData>> all_cards = std::make_shared<std::vector<CardData>>();
  std::shared_ptr<FreshBoardRows> fresh_rows = std::make_shared<FreshBoardRows>();
  std::shared_ptr<DashboardState> dashboard_state;
  std::shared_ptr<std::vector<std::string>> archive_undo;
  std::shared_ptr<std::vector<CatalogueEntry>> lookup_catalogue;
  std::shared_ptr<std::atomic<bool>> catalog_dirty;
};

// The Purpose options as kept, their colour names turned into "#rrggbb".
std::vector<PurposeOption> purpose_options_from(const std::vector<github::ProjectFieldOption>& options);

// Chooses the client (the live client with a configuration, the offline one
// without), reads the Purpose options, fills the board, evaluates the archive
// rule, and installs the handlers with the work that lies between them: the
// settings dialog opens when there is no configuration, the catalogue timer
// starts, and with a configuration the Discord token flag is set and the
// avatar-sync and image-prefetch threads start. Writes a "[timing]" line
// after each timed step. Fails with the texts that end the program: the
// live client or the flusher could not start.
std::expected<StartupState, std::string> start_up(MainWindow& window, std::optional<AppConfig> config,
                                                  std::shared_ptr<const SecretStore> secrets);

}  // namespace mw
