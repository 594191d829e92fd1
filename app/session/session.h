#pragma once
// The session: the UI thread's one owner of what the window's handlers
// share. It holds the client in use with everything that comes with it (its
// repository, settings, project recipients and sync flag), the board with
// its navigation and archive records, the product lookup's catalogue and the
// Purpose options. Handlers hold a reference to it and read what is current
// each time they run, so when a settings save, a Shopify token clear or the
// first configuration replaces the client (in `connect_live_client`, the one
// place that does) every handler and every worker started afterwards uses
// the new one. UI thread only; workers get copies of what they need.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/discovery.h"
#include "app/board/rows.h"
#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "app/dashboard/catalog_poll.h"
#include "app/session/purpose_options.h"
#include "app/session/write_back_queue.h"
#include "app/sync/sync_cycle.h"
#include "app/window/weak_window.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issues_client.h"
#include "service/security/secret_store.h"

namespace mw {

class LiveClient;
class SqliteRepository;

// What the handlers that read the store or start workers need of the live
// client; absent without a configuration.
struct WorkerContext {
  std::shared_ptr<SqliteRepository> database;
  std::shared_ptr<const AppConfig> config;
  // The live client's issues client, so a worker never looks for gh itself.
  github::SharedIssuesClient issues = std::unexpected(std::string("gh not looked for"));
};

// The issues client a worker files through: the live client's; without a
// configuration there is none to lend, and the worker makes its own.
github::SharedIssuesClient worker_issues_client(const std::optional<WorkerContext>& context);
// The project client on the gh the live client's probe found, so a
// write-back never looks for gh while the session knows it; none before the
// probe found gh and without a configuration.
std::optional<github::GhCliClient> known_project_client(const std::optional<WorkerContext>& context);

using RecipientList = LockedList<ProjectRecipientEntry>;
using LookupCatalogue = std::vector<CatalogueEntry>;

struct Session {
  explicit Session(WeakWindow window, ArchiveStore archive = ArchiveStore{},
                   std::shared_ptr<const SecretStore> secrets = nullptr);
  // Handlers hold references to it: it never moves.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  WeakWindow window;
  std::shared_ptr<const SecretStore> secrets;

  // The client in use and what comes with it. Without a configuration:
  // the offline client and nothing else.
  std::shared_ptr<ServiceClient> client;
  std::shared_ptr<LiveClient> live;  // the client whose sync runs
  std::optional<WorkerContext> worker;
  std::optional<AppConfig> config;
  std::shared_ptr<RecipientList> recipients;
  // The recipient picker's search as last given (empty when it opens), so
  // rows written again when recipients land keep the user's filter.
  std::string picker_query;
  std::shared_ptr<std::atomic<bool>> sync_now;
  // Counts the clients installed, so a late result of a replaced one is known.
  std::uint64_t generation = 0;
  // The client whose sync result the board holds; a start-up read of that
  // client is older and never replaces it.
  std::uint64_t synced_generation = 0;
  bool flusher_running = false;
  bool cache_threads_started = false;

  // The board: every card unfiltered.
  DashboardState dashboard;
  CardBoard board;
  std::vector<std::string> archive_undo;
  LookupCatalogue lookup_catalogue;
  std::shared_ptr<std::atomic<bool>> catalog_dirty = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<PurposeOptions> purpose_options = std::make_shared<PurposeOptions>();
  // The direct write-backs to GitHub, run in the order they were made.
  WriteBackQueue write_backs;
  // The unit the unit-state dialog was last opened for, as (product id,
  // serial): the dialog shows a serial, and two products may share one.
  std::optional<std::pair<std::string, std::string>> state_dialog_unit;

  // The repository of the client in use; none without a configuration.
  SqliteRepository* database() const { return worker ? worker->database.get() : nullptr; }
};

// Starts a live client on `config` and makes it the session's client: the
// one syncing before stops, its late results are dropped, and the
// repository, settings, recipients and sync flag become the new client's
// (an open recipient picker shows the new client's recipients at once).
// The pending-edit flusher starts with the first live client whose gh probe
// (run on a worker, see LiveClient::create) found gh, when that lands; the
// workers' issues client is the probe's from then on. The window's Discord
// token flag follows the settings' bot token.
// Fails with the text that ends the program: the client could not start.
// The new client's first cycle waits until `first_cycle_after` is ready;
// `opened` is the client's store when start-up opened it already.
std::expected<void, std::string> connect_live_client(Session& session, const AppConfig& config,
                                                     std::shared_future<void> first_cycle_after = {},
                                                     std::shared_ptr<SqliteRepository> opened = nullptr);

// Starts the one-shot threads that fill the caches from the store of the
// client in use, once per process: the avatar sync from the project's
// avatar branch and the product image prefetch. Start-up calls it with a
// configuration; without one, the first configuration's first sync result
// does. Fails when a thread could not be started.
std::expected<void, std::string> start_cache_threads(Session& session);

// Reads the project's "Purpose" options on the "purpose-read" worker; they
// become the session's and the window's when they land on the UI thread
// (until then a Purpose save finds no options), unless the client was
// replaced meanwhile. A missing gh or an empty project id reads nothing; a
// failed read is logged. `on_read` is called on the UI thread with the time
// the read took, when it has landed (at once when nothing is read).
void load_purpose_options(Session& session, std::function<void(std::chrono::nanoseconds)> on_read = nullptr);

}  // namespace mw
