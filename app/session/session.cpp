#include "app/session/session.h"

#include "app/client/live_client.h"
#include "app/client/offline_client.h"
#include "app/session/sync_complete.h"
#include "app/session/sync_results.h"
#include "app/sync/pending_edit_flusher.h"
#include "app/window/main_window.h"
#include "integrations/github/gh_cli_client.h"
#include "platform/log.h"

namespace mw {

Session::Session(WeakWindow window_handle, ArchiveStore archive, std::shared_ptr<const SecretStore> secret_store)
    : window(std::move(window_handle)),
      secrets(std::move(secret_store)),
      client(std::make_shared<OfflineClient>()),
      dashboard(std::move(archive)) {}

github::SharedIssuesClient worker_issues_client(const std::optional<WorkerContext>& context) {
  return context ? context->issues : github::make_shared_issues_client();
}

std::expected<void, std::string> connect_live_client(Session& session, const AppConfig& config) {
  const std::uint64_t generation = session.generation + 1;
  auto created = LiveClient::create(config, make_on_sync_complete(session, generation), session.secrets);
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
  session.client = client;

  if (!session.flusher_running) {
    if (auto issues = client->issues_client()) {
      auto flusher =
          spawn_pending_edit_flusher(client->database(), std::move(issues), make_on_pending_count(session.window));
      if (!flusher) return std::unexpected(std::move(flusher.error()));
      session.flusher_running = true;
    }
  }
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
