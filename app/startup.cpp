#include "app/startup.h"

#include <QTimer>

#include <chrono>
#include <utility>

#include "app/dashboard/archive.h"
#include "app/dashboard/discord_avatars.h"
#include "app/dashboard/pending_edit_flusher.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/archive_handlers.h"
#include "app/handlers/discord_token_handlers.h"
#include "app/handlers/navigation_handlers.h"
#include "app/handlers/note_handlers.h"
#include "app/handlers/refresh_handlers.h"
#include "app/handlers/settings_handlers.h"
#include "app/live_client.h"
#include "app/offline_client.h"
#include "app/product_image_cache.h"
#include "app/sync_complete.h"
#include "app/timing.h"
#include "app/window/main_window.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/project_recipients.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {
namespace {

constexpr auto kCatalogueTick = std::chrono::milliseconds(500);

std::chrono::sys_seconds now_seconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Reads the project's "Purpose" options into the state and the window. A
// missing gh or an empty project id reads nothing; a failed read is logged.
void load_purpose_options(MainWindow& window, const AppConfig& config, PurposeOptions& purpose_options) {
  if (config.github_project_node_id.empty()) return;
  auto gh = github::GhCliClient::create();
  if (!gh) return;
  auto field = gh->fetch_single_select_field(config.github_project_node_id, "Purpose");
  if (!field) {
    logf("[startup] Failed to fetch Purpose options: {}", field.error().debug());
    return;
  }
  std::vector<PurposeOption> options = purpose_options_from(*field);
  std::vector<std::string> names;
  names.reserve(options.size());
  for (const PurposeOption& option : options) names.push_back(option.name);
  {
    std::lock_guard lock(purpose_options.mutex);
    purpose_options.options = std::move(options);
  }
  window.set_purpose_options(names);
}

// The live client and the state made from it, the Purpose options and the
// first board rows.
std::expected<std::vector<CardData>, std::string> start_live_client(MainWindow& window, const AppConfig& config,
                                                                    std::shared_ptr<const SecretStore> secrets,
                                                                    StartupState& state) {
  StepTimer timer;
  state.shared_database = std::make_shared<SharedDatabase>();
  auto on_sync_complete =
      make_on_sync_complete(config.shopify_store_slug, window.as_weak(), state.shared_database, state.fresh_rows);
  auto created = LiveClient::create(config, std::move(on_sync_complete), std::move(secrets));
  if (!created) return std::unexpected(std::move(created.error()));
  std::shared_ptr<LiveClient> client = std::move(*created);
  timer.log("LiveClient::new");

  const std::shared_ptr<SqliteRepository> database = client->database();
  {
    std::lock_guard lock(state.shared_database->mutex);
    state.shared_database->repository = database;
  }
  state.recipient_list = client->project_recipient_entries();
  state.current_config = client->config();
  state.sync_now = client->sync_now_flag();
  state.worker_context = WorkerContext{database, std::make_shared<const AppConfig>(client->config())};
  *state.current_database = database;

  load_purpose_options(window, config, *state.purpose_options);
  timer.log("Purpose options fetch");

  const std::vector<CardSnapshot> snapshots = client->fetch_card_snapshots();
  timer.log("fetch_card_snapshots");
  const std::vector<CardViewModel> view_models =
      synced_card_view_models(snapshots, config.shopify_store_slug, *state.shared_database, now_seconds());
  std::vector<CardData> rows;
  rows.reserve(view_models.size());
  for (const CardViewModel& vm : view_models) rows.push_back(view_model_to_card_data(vm, database.get()));
  timer.log(fmt::format("view_model_to_card_data ({}cards)", rows.size()));

  window.set_connection_status(1);
  if (auto issues = client->issues_client()) {
    auto flusher = spawn_pending_edit_flusher(database, std::move(issues), make_on_pending_count(window.as_weak()));
    if (!flusher) return std::unexpected(std::move(flusher.error()));
  }
  *state.syncing_client = client;
  state.service_client = std::move(client);
  return rows;
}

// With a configuration, after the recipient handlers: the Discord token flag
// and the one-shot threads that fill the caches.
std::expected<void, std::string> start_cache_threads(MainWindow& window, const AppConfig& config,
                                                     const SecretStore& secrets,
                                                     const std::shared_ptr<SqliteRepository>& database) {
  if (config.discord_bot_secret_ref && secrets.get_secret(*config.discord_bot_secret_ref))
    window.set_discord_token_configured(true);
  if (!spawn_detached("avatar-sync", [database] { sync_avatars_from_branch(*database); }) ||
      !spawn_detached("image-prefetch", [database] { prefetch_product_images(*database); }))
    return std::unexpected(std::string("failed to spawn thread"));
  return {};
}

}  // namespace

std::vector<PurposeOption> purpose_options_from(const std::vector<github::ProjectFieldOption>& options) {
  std::vector<PurposeOption> kept;
  kept.reserve(options.size());
  for (const auto& option : options) kept.push_back({option.name, option.id, github::option_color_hex(option.color)});
  return kept;
}

std::expected<StartupState, std::string> start_up(MainWindow& window, std::optional<AppConfig> config,
                                                  std::shared_ptr<const SecretStore> secrets) {
  StartupState state;
  state.configured = config.has_value();

  std::vector<CardData> rows;
  if (!config) {
    window.set_connection_status(0);
    state.service_client = std::make_shared<OfflineClient>();
  } else {
    auto live = start_live_client(window, *config, secrets, state);
    if (!live) return std::unexpected(std::move(live.error()));
    rows = std::move(*live);
  }

  window.set_cards(rows);
  window.set_status_chips(initial_status_chip_rows());
  *state.all_cards = std::move(rows);

  state.dashboard_state = std::make_shared<DashboardState>(ArchiveStore::load(archive_store_path()));
  evaluate_archive_states(*state.all_cards, state.dashboard_state->archive, now_seconds(), /*at_startup=*/true);

  DiscoveryState& discovery = state.dashboard_state->discovery;
  apply_filters(window, *state.all_cards, discovery);
  update_status_chips(window, discovery, *state.all_cards);
  refresh_product_tiles(window, state.current_database->get(), *state.all_cards, *state.dashboard_state);

  // The handlers, in the order the window's callbacks are wired.
  window.on_sync_cards_updated(
      make_on_sync_cards_updated(window.as_weak(), state.dashboard_state, state.all_cards, state.fresh_rows,
                                 state.current_database));
  state.archive_undo = std::make_shared<std::vector<std::string>>();
  if (!state.configured) window.set_settings_modal_open(true);
  const SettingsCells settings{window.as_weak(), secrets, state.syncing_client, state.current_database,
                               state.fresh_rows};
  window.on_settings_clicked(make_settings_clicked(window.as_weak(), secrets));
  window.on_settings_cancel_clicked(make_settings_cancel_clicked(window.as_weak()));
  window.on_shopify_token_clear(make_shopify_token_clear(settings));
  window.on_settings_save_clicked(make_settings_save_clicked(settings));

  const BoardCells board{window.as_weak(), state.dashboard_state, state.all_cards};
  const std::shared_ptr<SqliteRepository> worker_database =
      state.worker_context ? state.worker_context->database : nullptr;
  const NavigationCells navigation{board, state.worker_context};
  window.on_search_changed(make_search_changed(navigation));
  window.on_chip_toggled(make_chip_toggled(board));
  window.on_character_pressed(make_character_pressed(board));
  window.on_mode_switch_up(make_mode_switch_up(navigation));
  window.on_mode_switch_down(make_mode_switch_down(navigation));
  window.on_esc_pressed(make_esc_pressed(board));
  window.on_tab_clicked(make_tab_clicked(navigation));
  window.on_home_pressed([] {});
  window.on_end_pressed([] {});
  window.on_tile_clicked(make_tile_clicked(navigation));
  window.on_card_load_notes(make_card_load_notes(window.as_weak(), state.service_client, worker_database));
  window.on_card_post_note(make_card_post_note(window.as_weak(), state.service_client, worker_database));
  window.on_breadcrumb_back(make_breadcrumb_back(navigation));
  window.on_toggle_show_archived(make_toggle_show_archived(board));
  const WeakWindow toast_window = window.as_weak();
  window.on_card_archive(make_card_archive(board, state.archive_undo, toast_window));
  window.on_card_unarchive(make_card_unarchive(board, toast_window));
  window.on_card_archive_now(make_card_archive_now(board, state.archive_undo, toast_window));
  window.on_toast_undo(make_toast_undo(board, state.archive_undo));
  window.on_card_jump_to_recipient(
      make_card_jump_to_recipient(window.as_weak(), state.dashboard_state, state.worker_context));
  window.on_refresh_all_clicked(make_refresh_all_clicked(board, state.service_client));
  window.on_card_refresh(make_card_refresh(board, state.service_client));

  state.lookup_catalogue = std::make_shared<std::vector<CatalogueEntry>>();

  // The catalogue timer belongs to the window, so it ticks while the window
  // lives and stops with it.
  state.catalog_dirty = std::make_shared<std::atomic<bool>>(false);
  auto* catalogue_timer = new QTimer(&window);
  QObject::connect(catalogue_timer, &QTimer::timeout, &window,
                   [dirty = state.catalog_dirty, weak = window.as_weak(), catalogue = state.lookup_catalogue,
                    database = state.worker_context ? state.worker_context->database : nullptr] {
                     poll_catalog_changes(*dirty, weak, *catalogue, database.get());
                   });
  catalogue_timer->start(kCatalogueTick);

  if (state.configured) {
    if (auto started = start_cache_threads(window, *config, *secrets, state.worker_context->database); !started)
      return std::unexpected(std::move(started.error()));
  }
  window.on_discord_token_save(make_discord_token_save(window.as_weak(), secrets));
  window.on_discord_token_clear(make_discord_token_clear(window.as_weak(), secrets));
  return state;
}

}  // namespace mw
