#include "app/session/session.h"

#include <chrono>
#include <cstdlib>

#include "app/actions/discord_member.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/client/live_client.h"
#include "app/client/offline_client.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/window_rows.h"
#include "app/remote/discord_avatars.h"
#include "app/remote/product_image_cache.h"
#include "app/session/picker_rows.h"
#include "app/session/sync_complete.h"
#include "app/session/sync_results.h"
#include "app/window/main_window.h"
#include "integrations/github/gh_cli_client.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {

Connection::Connection() { state_.client = std::make_shared<OfflineClient>(); }

// What may change a session's connection: the functions of this file only.
struct ConnectionWriter {
  static Connection::State& of(Session& session) { return session.connection.state_; }
};

BoardState::BoardState(const WeakWindow& window, ArchiveStore archive)
    : dashboard(std::move(archive)), window_(window) {}

const CardViewModel* BoardState::card(std::string_view key) const {
  const std::optional<std::size_t> i = cards.find(key);
  return i ? &cards[*i] : nullptr;
}

void BoardState::redraw() const {
  MainWindow* w = window_.upgrade();
  if (!w) return;
  // The chips count the whole list: a change worth a redraw (an archive, a
  // purpose, a unit released) may have moved a card from one chip to another.
  update_status_chips(*w, dashboard.discovery, cards);
  apply_filters(*w, cards, dashboard.discovery);
}

Session::Session(WeakWindow window_handle, ArchiveStore archive, std::shared_ptr<const SecretStore> secret_store)
    : window(std::move(window_handle)), secrets(std::move(secret_store)), board(window, std::move(archive)) {}

github::SharedIssuesClient worker_issues_client(const std::optional<WorkerContext>& context) {
  return context ? context->issues.get() : github::make_shared_issues_client();
}

std::optional<github::GhCliClient> known_project_client(const std::optional<WorkerContext>& context) {
  if (!context) return std::nullopt;
  const github::SharedIssuesClient& issues = context->issues.get();
  if (!issues || !*issues) return std::nullopt;
  return github::GhCliClient((*issues)->gh_path());
}

namespace {

// The update callback of client number `generation`. A start without a
// configuration has not filled the caches yet: the first configuration's
// first result (its store written) starts their threads.
SyncCompleteCallback make_client_callback(Session& session, std::uint64_t generation) {
  return [&session, generation, on_sync_complete = make_on_sync_complete(session, generation)](SyncOutcome outcome) {
    on_sync_complete(std::move(outcome));
    const auto& connection = ConnectionWriter::of(session);
    if (connection.generation != generation || connection.cache_threads_started) return;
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

// The flusher starts with the first live client whose gh probe found gh.
void start_flusher(Session& session) {
  auto& connection = ConnectionWriter::of(session);
  if (connection.flusher_running || !connection.live) return;
  auto issues = connection.live->issues_client();
  if (!issues) return;
  auto flusher = actions::spawn_pending_edit_flusher(connection.live->database(), std::move(issues),
                                                     make_on_pending_count(session.window));
  if (!flusher) {
    // As at any other start-up failure, the program ends.
    logf("[startup] {}", flusher.error());
    flush_log();
    std::_Exit(1);
  }
  connection.flusher_running = true;
}

// On the UI thread, when client number `generation` knows its gh: the
// flusher may start. A replaced client's probe changes nothing.
std::function<void()> make_gh_known(Session& session, std::uint64_t generation) {
  return [&session, generation] {
    auto& connection = ConnectionWriter::of(session);
    if (connection.generation != generation || !connection.live || !connection.worker) return;
    start_flusher(session);
  };
}

}  // namespace

std::expected<void, std::string> connect_live_client(Session& session, const AppConfig& config,
                                                     std::shared_future<void> first_cycle_after,
                                                     std::shared_ptr<SqliteRepository> opened) {
  auto& connection = ConnectionWriter::of(session);
  const std::uint64_t generation = connection.generation + 1;
  auto created =
      LiveClient::create(config, make_client_callback(session, generation), session.secrets,
                         std::move(first_cycle_after), std::move(opened), make_gh_known(session, generation));
  if (!created) return std::unexpected(std::move(created.error()));
  std::shared_ptr<LiveClient> client = std::move(*created);

  // The replaced client must not go on with an old configuration or a
  // forgotten token, and nothing it still has in flight may reach the board.
  if (connection.live) connection.live->stop();
  connection.generation = generation;
  connection.live = client;
  connection.worker = WorkerContext{client->database(), std::make_shared<const AppConfig>(client->config()),
                                    client->found_issues_client()};
  connection.config = client->config();
  connection.recipients = client->project_recipient_entries();
  connection.sync_now = client->sync_now_flag();
  session.board.cards.publish_prints_to(client->board_prints());
  connection.client = client;
  // An open picker offers the new client's recipients, never the old one's.
  if (MainWindow* w = session.window.upgrade()) refresh_open_picker(*w, session);
  show_discord_token_flag(session, config);
  return {};
}

std::expected<void, std::string> start_cache_threads(Session& session) {
  auto& connection = ConnectionWriter::of(session);
  if (connection.cache_threads_started || !connection.worker) return {};
  const std::shared_ptr<SqliteRepository> database = connection.worker->database;
  connection.cache_threads_started = true;
  // The guard's mark is taken before the fill reads the recipients.
  if (!spawn_detached("avatar-sync",
                      [database] {
                        sync_avatars_from_branch(*database,
                                                 actions::guard_discord_names_from_now(*database, "[avatar-sync]"));
                      }) ||
      !spawn_detached("image-prefetch", [database] { prefetch_product_images(*database); }))
    return std::unexpected(std::string("failed to spawn thread"));
  return {};
}

namespace {

// On the worker: the project's Purpose options, none when gh is missing or
// the read failed (logged).
std::optional<std::vector<PurposeOption>> read_purpose_options(const std::string& project_id) {
  auto gh = github::GhCliClient::create();
  if (!gh) return std::nullopt;
  auto field = gh->fetch_single_select_field(project_id, "Purpose");
  if (!field) {
    logf("[startup] Failed to fetch Purpose options: {}", debug_form(field.error()));
    return std::nullopt;
  }
  return purpose_options_from(*field);
}

// On the UI thread: the options become the session's and the window's.
void show_purpose_options(PurposeOptions& kept, const WeakWindow& window, std::vector<PurposeOption> options) {
  std::vector<std::string> names;
  names.reserve(options.size());
  for (const PurposeOption& option : options) names.push_back(option.name);
  {
    std::lock_guard lock(kept.mutex);
    kept.options = std::move(options);
  }
  if (MainWindow* w = window.upgrade()) w->set_purpose_options(names);
}

}  // namespace

void load_purpose_options(Session& session, std::function<void(std::chrono::nanoseconds)> on_read) {
  const auto started = std::chrono::steady_clock::now();
  const std::optional<AppConfig>& config = session.connection.config();
  if (!config || config->github_project_node_id.empty()) {
    if (on_read) on_read(std::chrono::steady_clock::now() - started);
    return;
  }
  // The worker holds no reference to the session: what it lands on are
  // shared values, and a client replaced meanwhile has been stopped.
  const std::weak_ptr<LiveClient> client = session.connection.live();
  const bool spawned = spawn_detached("purpose-read", [client, kept = session.purpose_options, window = session.window,
                                                       started, on_read, project_id = config->github_project_node_id] {
    std::optional<std::vector<PurposeOption>> options = read_purpose_options(project_id);
    const std::chrono::nanoseconds took = std::chrono::steady_clock::now() - started;
    (void)post_to_ui([client, kept, window, took, on_read, options = std::move(options)]() mutable {
      const std::shared_ptr<LiveClient> current = client.lock();
      if (options && current && !current->stopped()) show_purpose_options(*kept, window, std::move(*options));
      if (on_read) on_read(took);
    });
  });
  if (!spawned) {
    log_line("[startup] Failed to fetch Purpose options: the reading thread could not start");
    if (on_read) on_read(std::chrono::steady_clock::now() - started);
  }
}

void adopt_discord_guild(Session& session, std::uint64_t generation, std::string guild) {
  auto& connection = ConnectionWriter::of(session);
  if (connection.generation != generation || !connection.config) return;
  connection.config->discord_guild_id = guild;
  if (connection.worker && connection.worker->config) {
    AppConfig updated = *connection.worker->config;
    updated.discord_guild_id = std::move(guild);
    connection.worker->config = std::make_shared<const AppConfig>(std::move(updated));
  }
}

}  // namespace mw
