#pragma once
// LiveClient: the service the window uses whenever a configuration exists. It
// owns the shared database handle, the in-memory item store, the sync thread,
// the optional GitHub issues client and the note workers it starts. Its
// operations run on the UI thread; the sync thread and the workers hold their
// own shares of what they use.

#include <atomic>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "app/sync/note_sync.h"
#include "app/sync/sync_cycle.h"
#include "app/sync/sync_thread.h"
#include "integrations/github/issues_client.h"
#include "service/api/versioned_repository.h"
#include "service/db/repository.h"
#include "service/security/secret_store.h"

namespace mw {

// The store at `path`, its folder made first; fails with "Failed to open
// SQLite database: …".
std::expected<std::shared_ptr<SqliteRepository>, std::string> open_database(const std::filesystem::path& path);

class LiveClient final : public ServiceClient {
 public:
  // Opens the database beside config.toml (or takes `opened`, the same file
  // opened earlier), starts the sync thread, deletes a legacy
  // pending_edits.json and starts the "gh-probe" worker, which finds the
  // issues client and the gh login: gh may be slow or hang, and the window
  // must not wait for it. What it finds lands on the UI thread, where
  // `on_gh_known` is called after the client took it.
  // The sync thread's first cycle waits until `first_cycle_after` is ready
  // (start-up's read of the stored cards, which a cycle must not overtake).
  // Fails with "Could not resolve $XDG_CONFIG_HOME for database path",
  // "Failed to open SQLite database: …" or "Failed to spawn sync thread";
  // start-up ends the program then.
  static std::expected<std::shared_ptr<LiveClient>, std::string> create(
      AppConfig config, SyncCompleteCallback on_sync_complete, std::shared_ptr<const SecretStore> secrets,
      std::shared_future<void> first_cycle_after = {}, std::shared_ptr<SqliteRepository> opened = nullptr,
      std::function<void()> on_gh_known = nullptr);
  ~LiveClient() override;  // stops the sync thread

  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

  // Ends the sync thread within a second (or after the cycle it runs) and
  // drops any outcome not yet handed to the window. Called when a new client
  // replaces this one, so an old configuration or a cleared token is never
  // used again.
  void stop();
  bool stopped() const { return stop_flag_->load(); }

  const AppConfig& config() const { return config_; }
  // Both none until the gh probe has landed (`gh_known`).
  const std::optional<std::string>& gh_login() const { return gh_login_; }
  bool gh_known() const { return gh_known_; }
  std::shared_ptr<SqliteRepository> database() const { return database_; }
  const LockedList<CardSnapshot>& unassigned_snapshots() const { return *unassigned_snapshots_; }
  // Where the window's board publishes what it holds, so the sync thread
  // hands over only the cards that changed.
  const std::shared_ptr<SharedBoardPrints>& board_prints() const { return board_prints_; }
  std::shared_ptr<std::atomic<bool>> sync_now_flag() const { return sync_now_flag_; }
  // Made once per client by its gh probe, so gh is looked for once per
  // client; the handlers' workers, which may start before the probe has
  // looked for gh, wait for it off the UI thread. Until the probe lands it
  // holds the error "gh not looked for".
  const github::FoundIssuesClient& found_issues_client() const { return issues_found_; }
  std::shared_ptr<const github::GhIssuesClient> issues_client() const { return issues_ ? *issues_ : nullptr; }
  // The project recipients of the last good cycle, shared with the handlers.
  std::shared_ptr<LockedList<ProjectRecipientEntry>> project_recipient_entries() const {
    return project_recipient_entries_;
  }

  std::expected<void, std::string> refresh_card(std::string_view card_id) override;
  std::expected<void, std::string> refresh_all() override;
  std::expected<std::string, std::string> add_item(std::string_view card_id, std::string_view product_name,
                                                   std::optional<std::string> serial_id,
                                                   std::optional<std::string> shopify_product_id) override;
  std::expected<void, std::string> remove_item(std::string_view item_id) override;
  std::expected<void, std::string> update_item(std::string_view item_id, std::string_view product_name) override;
  std::expected<void, std::string> save_note(std::string_view card_id, std::string_view content) override;
  void fetch_notes(std::string_view card_id, std::function<void()> on_done) override;

 private:
  LiveClient() = default;

  // What the gh probe found, taken over on the UI thread.
  void take_gh(github::SharedIssuesClient issues, std::optional<std::string> login);

  AppConfig config_;
  std::optional<std::string> gh_login_;
  std::shared_ptr<SqliteRepository> database_;
  std::mutex item_store_mutex_;
  VersionedRepository item_store_;
  std::shared_ptr<std::atomic<bool>> sync_now_flag_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<bool>> stop_flag_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<LockedList<CardSnapshot>> unassigned_snapshots_ = std::make_shared<LockedList<CardSnapshot>>();
  std::shared_ptr<SharedBoardPrints> board_prints_ = std::make_shared<SharedBoardPrints>();
  std::shared_ptr<LockedList<ProjectRecipientEntry>> project_recipient_entries_ =
      std::make_shared<LockedList<ProjectRecipientEntry>>();
  std::shared_ptr<sync::NotesInFlight> notes_in_flight_ = std::make_shared<sync::NotesInFlight>();
  github::SharedIssuesClient issues_ = std::unexpected(std::string("gh not looked for"));
  bool gh_known_ = false;
  // The probe's issues client for the note workers, which may start before
  // it lands and wait for it off the UI thread.
  github::FoundIssuesClient issues_found_;
};

// The login of gh's user (`gh api user --jq .login`), trimmed; none when gh is
// missing, fails, or prints nothing.
std::optional<std::string> resolve_gh_login();

}  // namespace mw
