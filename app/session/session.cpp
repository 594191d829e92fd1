#include "app/session/session.h"

#include "app/client/live_client.h"
#include "app/client/offline_client.h"
#include "app/core/product_image_cache.h"
#include "app/remote/discord_avatars.h"
#include "app/session/sync_complete.h"
#include "app/session/sync_results.h"
#include "app/sync/pending_edit_flusher.h"
#include "app/window/main_window.h"
#include "integrations/github/gh_cli_client.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {

Session::Session(WeakWindow window_handle, ArchiveStore archive, std::shared_ptr<const SecretStore> secret_store)
    : window(std::move(window_handle)),
      secrets(std::move(secret_store)),
      client(std::make_shared<OfflineClient>()),
      dashboard(std::move(archive)) {}

github::SharedIssuesClient worker_issues_client(const std::optional<WorkerContext>& context) {
  return context ? context->issues : github::make_shared_issues_client();
}

namespace {

// The update callback of client number `generation`. A start without a
// configuration has not filled the caches yet: the first configuration's
// first result (its store written) starts their threads.
SyncCompleteCallback make_client_callback(Session& session, std::uint64_t generation) {
  return [&session, generation, on_sync_complete = make_on_sync_complete(session, generation)](SyncOutcome outcome) {
    on_sync_complete(std::move(outcome));
    if (session.generation != generation || session.cache_threads_started) return;
    if (auto started = start_cache_threads(session); !started) logf("[sync] {}", started.error());
  };
}

// The window's Discord token flag as the settings name the token: set when
// their bot token can be read.
void show_discord_token_flag(const Session& session, const AppConfig& config) {
  MainWindow* w = session.window.upgrade();
  if (!w || !session.secrets) return;
  const std::optional<std::string>& reference = config.discord_bot_secret_ref;
  w->set_discord_token_configured(reference && session.secrets->get_secret(*reference).has_value());
}

}  // namespace

std::expected<void, std::string> connect_live_client(Session& session, const AppConfig& config,
                                                     std::shared_future<void> first_cycle_after,
                                                     std::shared_ptr<SqliteRepository> opened) {
  const std::uint64_t generation = session.generation + 1;
  auto created = LiveClient::create(config, make_client_callback(session, generation), session.secrets,
                                    std::move(first_cycle_after), std::move(opened));
  if (!created) return std::unexpected(std::move(created.error()));
  std::shared_ptr<LiveClient> client = std::move(*created);

  // The replaced client must not go on with an old configuration or a
  // forgotten token, and nothing it still has in flight may reach the board.
  if (session.live) session.live->stop();
  session.generation = generation;
  session.live = client;
  session.worker = WorkerContext{client->database(), std::make_shared<const AppConfig>(client->config()),
                                 client->shared_issues_client()};
  session.config = client->config();
  session.recipients = client->project_recipient_entries();
  session.sync_now = client->sync_now_flag();
  session.board.publish_prints_to(client->board_prints());
  session.client = client;

  if (!session.flusher_running) {
    if (auto issues = client->issues_client()) {
      auto flusher =
          spawn_pending_edit_flusher(client->database(), std::move(issues), make_on_pending_count(session.window));
      if (!flusher) return std::unexpected(std::move(flusher.error()));
      session.flusher_running = true;
    }
  }
  show_discord_token_flag(session, config);
  return {};
}

std::expected<void, std::string> start_cache_threads(Session& session) {
  if (session.cache_threads_started || !session.worker) return {};
  const std::shared_ptr<SqliteRepository> database = session.worker->database;
  session.cache_threads_started = true;
  if (!spawn_detached("avatar-sync", [database] { sync_avatars_from_branch(*database); }) ||
      !spawn_detached("image-prefetch", [database] { prefetch_product_images(*database); }))
    return std::unexpected(std::string("failed to spawn thread"));
  return {};
}

void load_purpose_options(Session& session) {
  if (!session.config || session.config->github_project_node_id.empty()) return;
  auto gh = github::GhCliClient::create();
  if (!gh) return;
  auto field = gh->fetch_single_select_field(session.config->github_project_node_id, "Purpose");
  if (!field) {
    logf("[startup] Failed to fetch Purpose options: {}", debug_form(field.error()));
    return;
  }
  std::vector<PurposeOption> options = purpose_options_from(*field);
  std::vector<std::string> names;
  names.reserve(options.size());
  for (const PurposeOption& option : options) names.push_back(option.name);
  {
    std::lock_guard lock(session.purpose_options->mutex);
    session.purpose_options->options = std::move(options);
  }
  if (MainWindow* window = session.window.upgrade()) window->set_purpose_options(names);
}

}  // namespace mw
