#pragma once
// The session: the UI thread's one owner of what the window's handlers
// share, in two parts. Its `Connection` is the client in use with everything
// that comes with it (its repository, settings, project recipients and sync
// flag); its `BoardState` is the board with its navigation and archive
// records and the product lookup's catalogue. Beside them: the window, the
// secret store, the Purpose options, the ordered write-backs and what the
// open dialogs remember. Handlers hold a reference to it and read what is
// current each time they run, so when a settings save, a Shopify token clear
// or the first configuration replaces the client (in `connect_live_client`,
// the one place that does) every handler and every worker started afterwards
// uses the new one. UI thread only; workers get copies of what they need.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
  // The live client's issues client, so a worker never looks for gh itself;
  // a worker started before the client's probe has looked waits for it.
  github::FoundIssuesClient issues = github::found_issues_client(std::unexpected(std::string("gh not looked for")));
};

// The issues client a worker files through: the live client's, once its
// probe has looked for gh (it waits for that, so call it on a worker);
// without a configuration there is none to lend, and the worker makes its own.
github::SharedIssuesClient worker_issues_client(const std::optional<WorkerContext>& context);
// The project client on the gh the live client's probe found, so a
// write-back never looks for gh while the session knows it. Like
// `worker_issues_client` it waits for the probe; none when the probe found no
// gh and without a configuration.
std::optional<github::GhCliClient> known_project_client(const std::optional<WorkerContext>& context);

using RecipientList = LockedList<ProjectRecipientEntry>;
using LookupCatalogue = std::vector<CatalogueEntry>;

namespace test {
struct ConnectionWiring;
}

// The client in use and everything that comes with it: its repository and
// settings (the workers' context), the project recipients, the sync flag and
// the count of clients installed. Without a configuration: the offline
// client and nothing else. Handlers only read it; `connect_live_client` (with
// the landings of the probe and of the Discord guild in session.cpp) is the
// one writer, so a handler can never leave half of it pointing at an old
// client.
class Connection {
 public:
  const std::shared_ptr<ServiceClient>& client() const { return state_.client; }
  // The client whose sync runs.
  const std::shared_ptr<LiveClient>& live() const { return state_.live; }
  const std::optional<WorkerContext>& worker() const { return state_.worker; }
  const std::optional<AppConfig>& config() const { return state_.config; }
  const std::shared_ptr<RecipientList>& recipients() const { return state_.recipients; }
  const std::shared_ptr<std::atomic<bool>>& sync_now() const { return state_.sync_now; }
  // Counts the clients installed, so a late result of a replaced one is known.
  std::uint64_t generation() const { return state_.generation; }
  // The repository of the client in use; none without a configuration.
  SqliteRepository* database() const { return state_.worker ? state_.worker->database.get() : nullptr; }

 private:
  friend struct Session;
  friend struct ConnectionWriter;        // session.cpp's landings
  friend struct test::ConnectionWiring;  // the tests' stand-in for a live client

  struct State {
    std::shared_ptr<ServiceClient> client;
    std::shared_ptr<LiveClient> live;
    std::optional<WorkerContext> worker;
    std::optional<AppConfig> config;
    std::shared_ptr<RecipientList> recipients;
    std::shared_ptr<std::atomic<bool>> sync_now;
    std::uint64_t generation = 0;
    bool flusher_running = false;
    bool cache_threads_started = false;
  };

  Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  State state_;
};

// The board as the handlers share it: the dashboard state, every card
// unfiltered, the archive undo and the product lookup's catalogue. A handler
// reads a card through `card`, changes the board through `cards`, and asks
// for the window to follow through `redraw`; the window's rows are drawn
// from the board and never read back.
class BoardState {
 public:
  // `window` is the session's, which outlives the board.
  BoardState(const WeakWindow& window, ArchiveStore archive);
  BoardState(const BoardState&) = delete;
  BoardState& operator=(const BoardState&) = delete;

  DashboardState dashboard;
  CardBoard cards;
  std::vector<std::string> archive_undo;
  // The client whose sync result the board holds; a start-up read of that
  // client is older and never replaces it.
  std::uint64_t synced_generation = 0;
  LookupCatalogue lookup_catalogue;
  std::shared_ptr<std::atomic<bool>> catalog_dirty = std::make_shared<std::atomic<bool>>(false);

  // The board's card with the key (the first, should two share it), or none;
  // valid until the board next changes.
  const CardViewModel* card(std::string_view key) const;
  // Draws the window's cards and the chips' counts again from the board and
  // the filters, after a handler changed either.
  void redraw() const;
  // The lookup's catalogue is read again when the dialog next opens: a
  // store write changed what it lists.
  void invalidate_lookup() { lookup_catalogue.clear(); }

 private:
  const WeakWindow& window_;
};

struct Session {
  explicit Session(WeakWindow window, ArchiveStore archive = ArchiveStore{},
                   std::shared_ptr<const SecretStore> secrets = nullptr);
  // Handlers hold references to it: it never moves.
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  WeakWindow window;
  std::shared_ptr<const SecretStore> secrets;
  Connection connection;
  BoardState board;

  // The recipient picker's search as last given (empty when it opens), so
  // rows written again when recipients land keep the user's filter.
  std::string picker_query;
  std::shared_ptr<PurposeOptions> purpose_options = std::make_shared<PurposeOptions>();
  // The unit the unit-state dialog was last opened for, as (product id,
  // serial): the dialog shows a serial, and two products may share one.
  std::optional<std::pair<std::string, std::string>> state_dialog_unit;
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

// On the UI thread: the Discord guild found for client number `generation`
// becomes its settings' guild, the workers' copy included, while that client
// is still the session's.
void adopt_discord_guild(Session& session, std::uint64_t generation, std::string guild);

}  // namespace mw
