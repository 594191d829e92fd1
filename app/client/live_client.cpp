/*
 * Starts the live service and carries out the window's operations on it. Creation opens the
 * database, hands shared state to a detached sync thread, then starts a detached probe that
 * delivers gh's client through a future to workers and by a posted call to the client itself.
 * After that the threads are steered by flags: a refresh raises one, a stop the other, and neither
 * waits. Item edits change the store in memory under its mutex, while notes go to the database and
 * to workers of their own.
 */
#include "app/client/live_client.h"

#include <filesystem>
#include <system_error>

#include "app/actions/note_actions.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "app/core/ui_thread.h"
#include "app/sync/note_sync.h"
#include "integrations/github/gh_runner.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/db/database_path.h"

namespace mw {
namespace {

// Best effort: the error_code overloads keep a file system failure from throwing into start-up,
// and a check that fails counts as no file.
void remove_legacy_pending_edits(const std::filesystem::path& database_file) {
  if (!database_file.has_parent_path()) return;
  const std::filesystem::path legacy = database_file.parent_path() / "pending_edits.json";
  std::error_code ec;
  if (!std::filesystem::exists(legacy, ec)) return;
  std::filesystem::remove(legacy, ec);
  log_line("[startup] Removed legacy pending_edits.json");
}

}  // namespace

// A folder that cannot be made is not reported by itself; the open that follows decides whether
// the call fails.
std::expected<std::shared_ptr<SqliteRepository>, std::string> open_database(const std::filesystem::path& path) {
  (void)platform::create_private_folders(path.parent_path());
  auto database = SqliteRepository::open(path);
  if (!database) return std::unexpected("Failed to open SQLite database: " + debug_form(database.error()));
  return std::move(*database);
}

std::expected<std::shared_ptr<LiveClient>, std::string> LiveClient::create(AppConfig config,
                                                                           SyncCompleteCallback on_sync_complete,
                                                                           std::shared_ptr<const SecretStore> secrets,
                                                                           std::shared_future<void> first_cycle_after,
                                                                           std::shared_ptr<SqliteRepository> opened,
                                                                           std::function<void()> on_gh_known) {
  // Needed even when an opened database is handed in, because the legacy file is looked for in
  // this folder.
  const auto path = database_path();
  if (!path) return std::unexpected(std::string("Could not resolve $XDG_CONFIG_HOME for database path"));
  if (!opened) {
    auto database = open_database(*path);
    if (!database) return std::unexpected(std::move(database.error()));
    opened = std::move(*database);
  }

  // The constructor is private, so make_shared cannot reach it. From here on an early return
  // destroys the client, whose destructor raises the stop flag.
  std::shared_ptr<LiveClient> client(new LiveClient());
  client->config_ = std::move(config);
  client->database_ = std::move(opened);

  // The thread is detached and never joined, so it gets shares of the state rather than a pointer
  // to the client, which may be gone first.
  SyncThreadInputs inputs{
      .config = client->config_,
      .database = client->database_,
      .unassigned_snapshots = client->unassigned_snapshots_,
      .project_recipient_entries = client->project_recipient_entries_,
      .on_sync_complete = std::make_shared<const SyncCompleteCallback>(std::move(on_sync_complete)),
      .sync_now_flag = client->sync_now_flag_,
      .stop_flag = client->stop_flag_,
      .secrets = std::move(secrets),
      .board_prints = client->board_prints_,
  };
  if (!spawn_detached("sync-thread", [inputs = std::move(inputs), first_cycle_after = std::move(first_cycle_after)] {
        // The default argument is a future without a state, which must not be waited on; the first
        // cycle then starts at once.
        if (first_cycle_after.valid()) first_cycle_after.wait();
        sync_thread_main(inputs);
      })) {
    return std::unexpected(std::string("Failed to spawn sync thread"));
  }

  // Runs only once the sync thread has started, so a failed start leaves the old file in place.
  remove_legacy_pending_edits(*path);

  // Shared, because either the probe or the branch for a failed start has to fulfil the promise.
  auto found = std::make_shared<std::promise<github::SharedIssuesClient>>();
  client->issues_found_ = found->get_future().share();
  // Weak, so that a slow probe does not keep a replaced client alive.
  const std::weak_ptr<LiveClient> weak = client;
  if (!spawn_detached("gh-probe", [found, weak, on_gh_known = std::move(on_gh_known)] {
        github::SharedIssuesClient issues = github::make_shared_issues_client();
        if (!issues) logf("[LiveClient] GhIssuesClient not available (product sync disabled): {}", issues.error());
        // Workers waiting to file issues need gh, not the login, which asks
        // the network.
        found->set_value(issues);
        std::optional<std::string> login = resolve_gh_login();
        (void)post_to_ui([weak, issues = std::move(issues), login = std::move(login), on_gh_known]() mutable {
          // Locked on the UI thread, where the gh fields are also read. If the client is gone, the
          // result and the callback are both dropped.
          const std::shared_ptr<LiveClient> landed = weak.lock();
          if (!landed) return;
          landed->take_gh(std::move(issues), std::move(login));
          if (on_gh_known) on_gh_known();
        });
      })) {
    // The promise must be fulfilled here too: an abandoned one would make get() throw in the
    // workers that wait on it. With gh marked as known and no client held, save_note does not try
    // to post at once.
    found->set_value(std::unexpected(std::string("gh probe could not start")));
    client->gh_known_ = true;
  }
  return client;
}

void LiveClient::take_gh(github::SharedIssuesClient issues, std::optional<std::string> login) {
  issues_ = std::move(issues);
  gh_login_ = std::move(login);
  gh_known_ = true;
}

LiveClient::~LiveClient() { stop(); }

// Returns without waiting for the thread. Nothing in this class lowers the flag again, so a
// stopped client stays stopped.
void LiveClient::stop() { stop_flag_->store(true, std::memory_order_relaxed); }

// There is no sync of a single card: the id is ignored and a full cycle is asked for.
std::expected<void, std::string> LiveClient::refresh_card(std::string_view) { return refresh_all(); }

// Success means only that the request was noted. Raising a flag that is still up changes nothing,
// so repeated requests merge.
std::expected<void, std::string> LiveClient::refresh_all() {
  sync_now_flag_->store(true, std::memory_order_relaxed);
  return {};
}

std::expected<std::string, std::string> LiveClient::add_item(std::string_view card_id, std::string_view product_name,
                                                             std::optional<std::string> serial_id,
                                                             std::optional<std::string> shopify_product_id) {
  std::lock_guard lock(item_store_mutex_);
  return items::add_item(item_store_, std::string(card_id), std::string(product_name), std::move(serial_id),
                         std::move(shopify_product_id));
}

std::expected<void, std::string> LiveClient::remove_item(std::string_view item_id) {
  std::lock_guard lock(item_store_mutex_);
  if (auto removed = items::remove_item(item_store_, std::string(item_id)); !removed) {
    return std::unexpected(debug_form(removed.error()));
  }
  return {};
}

std::expected<void, std::string> LiveClient::update_item(std::string_view item_id, std::string_view product_name) {
  std::lock_guard lock(item_store_mutex_);
  if (auto updated = items::update_item(item_store_, std::string(item_id), std::string(product_name)); !updated) {
    return std::unexpected(debug_form(updated.error()));
  }
  return {};
}

std::expected<void, std::string> LiveClient::save_note(std::string_view card_id, std::string_view content) {
  // Refused before anything is written, so a refused note leaves no row and no queued edit.
  if (std::optional<std::string> refused = actions::note_refusal(content)) return std::unexpected(std::move(*refused));
  const Note note{.note_date = today_date(), .content = std::string(content), .author = gh_login()};
  // A note saved before the gh probe landed is tried once the probe finds gh.
  const bool try_now = !gh_known_ || issues_client() != nullptr;
  // The post's outcome never reaches the caller: its edit is queued already.
  auto stored = actions::save_note(database_, issues_found_, card_id, note, try_now);
  if (!stored) return std::unexpected("SQLite note write error: " + debug_form(stored.error()));
  return {};
}

void LiveClient::fetch_notes(std::string_view card_id, std::function<void()> on_done) {
  // While the card is marked as in flight no second worker starts, and on_done runs at once; it
  // therefore does not prove that new notes have arrived.
  if (!notes_in_flight_->try_begin(card_id)) {
    if (on_done) on_done();
    return;
  }
  // on_done is copied into the worker, not moved, because it is needed below if the thread cannot
  // start. Inside the worker get() blocks until the probe delivers, and a probe that found no
  // client passes null.
  const bool started =
      spawn_detached("notes-fetch", [card_id = std::string(card_id), database = database_, in_flight = notes_in_flight_,
                                     on_done, issues_found = issues_found_]() mutable {
        sync::notes_fetch_worker(std::move(card_id), std::move(database), std::move(in_flight), std::move(on_done),
                                 issues_found.get().value_or(nullptr));
      });
  if (!started) {
    // No worker exists to clear the mark, and a mark left behind would turn away later fetches of
    // this card.
    notes_in_flight_->finish(card_id);
    if (on_done) on_done();
  }
}

// Blocks while gh runs and asks the network, so it belongs on a worker thread. The output is
// trimmed because it ends in a line break: "someone\n" becomes "someone".
std::optional<std::string> resolve_gh_login() {
  const auto gh = github::find_gh_binary();
  if (!gh) return std::nullopt;
  auto run = github::run_gh(*gh, {"api", "user", "--jq", ".login"});
  if (!run || !run->success()) return std::nullopt;
  std::string login(text::trim(github::lossy(run->stdout_text)));
  if (login.empty()) return std::nullopt;
  return login;
}

}  // namespace mw
