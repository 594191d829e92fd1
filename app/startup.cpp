/*
 * Takes the window from empty to usable and hands back the state its handlers share. With a
 * configuration a live client is started first, and its repository, settings and first rows go
 * into that state; without one an offline client stands in and the board is empty. The rows are
 * then shown, the archive records evaluated, and the filters, chips and product tiles brought up
 * to date. The handlers come last, because they are built from pointers held in the state. A
 * failed live client or thread travels back through `start_up` as an error text instead of a
 * state.
 */
#include "app/startup.h"

#include <QTimer>

#include <chrono>
#include <utility>

#include "app/dashboard/archive.h"
#include "app/dashboard/discord_avatars.h"
#include "app/dashboard/pending_edit_flusher.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/add_product_handlers.h"
#include "app/handlers/archive_handlers.h"
#include "app/handlers/discord_token_handlers.h"
#include "app/handlers/image_upload.h"
#include "app/handlers/item_handlers.h"
#include "app/handlers/link_handlers.h"
#include "app/handlers/lookup_handlers.h"
#include "app/handlers/navigation_handlers.h"
#include "app/handlers/note_handlers.h"
#include "app/handlers/product_handlers.h"
#include "app/handlers/recipient_picker_handlers.h"
#include "app/handlers/refresh_handlers.h"
#include "app/handlers/settings_handlers.h"
#include "app/handlers/sidebar_handlers.h"
#include "app/handlers/unit_creation.h"
#include "app/handlers/unit_dialog_handlers.h"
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

// Bounds how long a change of the catalogue goes unnoticed: a flag set just after one tick is seen
// at the next, about 500 ms later.
constexpr auto kCatalogueTick = std::chrono::milliseconds(500);

// Whole seconds need the cast, since the clock's finer ticks do not convert to `sys_seconds`
// implicitly. It drops the fraction: 12.9 s after the epoch becomes 12 s.
std::chrono::sys_seconds now_seconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Reads the project's "Purpose" options into the state and the window. A
// missing gh or an empty project id reads nothing; a failed read is logged.
void load_purpose_options(MainWindow& window, const AppConfig& config, PurposeOptions& purpose_options) {
  // Runs on the caller's thread, so start-up waits for gh here. Each early return leaves the
  // shared options and the window's list as they were, and start-up goes on without them.
  if (config.github_project_node_id.empty()) return;
  auto gh = github::GhCliClient::create();
  if (!gh) return;
  auto field = gh->fetch_single_select_field(config.github_project_node_id, "Purpose");
  if (!field) {
    logf("[startup] Failed to fetch Purpose options: {}", field.error().debug());
    return;
  }
  std::vector<PurposeOption> options = purpose_options_from(*field);
  // The names are copied out before the options are moved into the shared list; read after that
  // move, `options` could no longer be relied on. The window gets names only, while the ids stay
  // in the shared list, which the Purpose save handler is given too.
  std::vector<std::string> names;
  names.reserve(options.size());
  for (const PurposeOption& option : options) names.push_back(option.name);
  {
    // Held just while the list is replaced, so a reader taking the same mutex sees the old options
    // or the new ones, and the window is updated without the lock.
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
  // The sync callback has to exist before the client that will call it, but the repository comes
  // out of that client. So the callback gets this holder first, and the repository is put in once
  // the client is made.
  state.shared_database = std::make_shared<SharedDatabase>();
  auto on_sync_complete =
      make_on_sync_complete(config.shopify_store_slug, window.as_weak(), state.shared_database, state.fresh_rows);
  // `secrets` is this function's own copy of the pointer, so moving it leaves the caller's intact
  // for the handlers wired later.
  auto created = LiveClient::create(config, std::move(on_sync_complete), std::move(secrets));
  if (!created) return std::unexpected(std::move(created.error()));
  std::shared_ptr<LiveClient> client = std::move(*created);
  timer.log("LiveClient::new");

  const std::shared_ptr<SqliteRepository> database = client->database();
  {
    // Locked because the callback already shares the holder and the client that calls it now
    // exists.
    std::lock_guard lock(state.shared_database->mutex);
    state.shared_database->repository = database;
  }
  state.recipient_list = client->project_recipient_entries();
  // The settings are taken back from the client rather than from `config`, so handlers and workers
  // see the ones the client holds. The workers' copy below is const and shared, so no worker can
  // change it under another.
  state.current_config = client->config();
  state.sync_now = client->sync_now_flag();
  state.worker_context = WorkerContext{database, std::make_shared<const AppConfig>(client->config())};
  *state.current_database = database;

  load_purpose_options(window, config, *state.purpose_options);
  timer.log("Purpose options fetch");

  const std::vector<CardSnapshot> snapshots = client->fetch_card_snapshots();
  timer.log("fetch_card_snapshots");
  // Reads through the shared holder, so it has to come after the locked assignment above. One time
  // is passed for the whole batch, so the cards are measured against the same second.
  const std::vector<CardViewModel> view_models =
      synced_card_view_models(snapshots, config.shopify_store_slug, *state.shared_database, now_seconds());
  std::vector<CardData> rows;
  rows.reserve(view_models.size());
  for (const CardViewModel& vm : view_models) rows.push_back(view_model_to_card_data(vm, database.get()));
  timer.log(fmt::format("view_model_to_card_data ({}cards)", rows.size()));

  window.set_connection_status(1);
  // Without an issues client no flusher starts and start-up still succeeds. A flusher that fails
  // to start does end start-up, before the client is put into the state.
  if (auto issues = client->issues_client()) {
    auto flusher = spawn_pending_edit_flusher(database, std::move(issues), make_on_pending_count(window.as_weak()));
    if (!flusher) return std::unexpected(std::move(flusher.error()));
  }
  *state.syncing_client = client;
  // Both places end up with the same client. The copy in the line above must come first, because
  // `client` is null after this move.
  state.service_client = std::move(client);
  return rows;
}

// With a configuration, after the recipient handlers: the Discord token flag
// and the one-shot threads that fill the caches.
std::expected<void, std::string> start_cache_threads(MainWindow& window, const AppConfig& config,
                                                     const SecretStore& secrets,
                                                     const std::shared_ptr<SqliteRepository>& database) {
  // Both parts must hold: the settings name a secret and the store yields one for it. The flag is
  // only raised here; otherwise it keeps the value it had.
  if (config.discord_bot_secret_ref && secrets.get_secret(*config.discord_bot_secret_ref))
    window.set_discord_token_configured(true);
  // Each thread captures its own share of the repository, which keeps it alive while they run
  // detached. The `||` stops at the first failure: if the avatar thread cannot start, the prefetch
  // is not tried, while a failed prefetch leaves the avatar thread running.
  if (!spawn_detached("avatar-sync", [database] { sync_avatars_from_branch(*database); }) ||
      !spawn_detached("image-prefetch", [database] { prefetch_product_images(*database); }))
    return std::unexpected(std::string("failed to spawn thread"));
  return {};
}

// Every handler of the window's callbacks, in the order they are wired,
// with the start-up work that lies between them.
std::expected<void, std::string> install_handlers(MainWindow& window, StartupState& state,
                                                  const std::optional<AppConfig>& config,
                                                  const std::shared_ptr<const SecretStore>& secrets) {
  const WeakWindow weak = window.as_weak();
  // `navigation` below is built around `board`, so both groups of handlers work on the same
  // dashboard state and cards.
  const BoardCells board{weak, state.dashboard_state, state.all_cards};
  const NavigationCells navigation{board, state.worker_context};
  const std::optional<WorkerContext>& worker = state.worker_context;
  // Null without a configuration; the note handlers and the catalogue poll are handed that null as
  // it is.
  const std::shared_ptr<SqliteRepository> worker_database = worker ? worker->database : nullptr;
  // Takes the cells that hold the syncing client and the current repository, not the client or
  // repository itself, so what a cell holds can change after the handlers are wired.
  const SettingsCells settings{weak, secrets, state.syncing_client, state.current_database, state.fresh_rows};

  window.on_sync_cards_updated(make_on_sync_cards_updated(weak, state.dashboard_state, state.all_cards,
                                                          state.fresh_rows, state.current_database));
  // Without a configuration the settings dialog is already open when the window starts, since
  // there is no client to show data from yet.
  if (!state.configured) window.set_settings_modal_open(true);
  window.on_settings_clicked(make_settings_clicked(weak, secrets));
  window.on_settings_cancel_clicked(make_settings_cancel_clicked(weak));
  window.on_shopify_token_clear(make_shopify_token_clear(settings));
  window.on_settings_save_clicked(make_settings_save_clicked(settings));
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
  window.on_card_load_notes(make_card_load_notes(weak, state.service_client, worker_database));
  window.on_card_post_note(make_card_post_note(weak, state.service_client, worker_database));
  window.on_breadcrumb_back(make_breadcrumb_back(navigation));
  window.on_refresh_products(make_refresh_products(board, worker));
  window.on_toggle_show_archived(make_toggle_show_archived(board));
  const WeakWindow toast_window = weak;
  // Archive, archive-now and undo are given the one `archive_undo` list, so the undo sees what the
  // two archive handlers leave there.
  window.on_card_archive(make_card_archive(board, state.archive_undo, toast_window));
  window.on_card_unarchive(make_card_unarchive(board, toast_window));
  window.on_card_archive_now(make_card_archive_now(board, state.archive_undo, toast_window));
  window.on_toast_undo(make_toast_undo(board, state.archive_undo));
  window.on_card_open_discord_dm(make_card_open_discord_dm(toast_window));
  window.on_card_copy_email(make_card_copy_email(toast_window));
  window.on_card_open_shopify_customer(make_card_open_shopify_customer(toast_window));
  window.on_card_open_shopify_order(make_card_open_shopify_order(toast_window));
  window.on_card_open_github_issue(make_card_open_github_issue(weak));
  window.on_card_start_return(make_card_start_return(toast_window));
  window.on_card_view_warning(make_card_view_warning(toast_window));
  window.on_card_remove_item(make_card_remove_item(board));
  // `lookup_catalogue` is one shared vector: the item, unit and lookup handlers that receive it
  // and the timer's poll see each other's changes to it.
  window.on_card_confirm_remove_item(make_card_confirm_remove_item(board, state.service_client, state.lookup_catalogue));
  window.on_card_remove_single_item(
      make_card_remove_single_item(board, state.service_client, worker, state.lookup_catalogue));
  window.on_card_add_item(make_card_add_item(board, worker, state.lookup_catalogue));
  window.on_lookup_search_changed(make_lookup_search_changed(board, worker, state.lookup_catalogue));
  window.on_lookup_product_selected(make_lookup_product_selected(board, worker, state.service_client));
  window.on_lookup_create_product(make_lookup_create_product(board, worker, state.service_client));
  window.on_lookup_close(make_lookup_close(weak, state.lookup_catalogue));
  window.on_on_product_add_clicked(make_on_product_add_clicked(weak));
  window.on_on_add_product_submit(make_on_add_product_submit(weak, worker, state.lookup_catalogue));
  window.on_on_add_product_discard(make_on_add_product_discard(weak));
  window.on_on_add_product_name_changed(make_on_add_product_name_changed(weak));
  window.on_on_add_product_shopify_url_changed(make_on_add_product_text_ignored());
  window.on_on_add_product_noop(make_on_add_product_noop());
  window.on_on_add_product_suggestion_selected(make_on_add_product_text_ignored());
  window.on_on_product_sidecar_set_image(make_on_product_sidecar_set_image(weak, worker));
  window.on_on_product_sidecar_view_shopify(make_on_product_sidecar_view_shopify(worker));
  window.on_on_product_sidecar_view_issue(make_on_product_sidecar_view_issue(weak, worker));
  window.on_on_product_sidecar_archive(make_on_product_sidecar_archive());
  window.on_on_product_create_unit_with_serial(make_on_product_create_unit_with_serial(weak, worker));
  window.on_on_product_unit_selection_changed(make_on_product_unit_selection_changed(board, worker));
  window.on_detail_unit_search_changed(make_detail_unit_search_changed(weak, state.all_cards, worker));
  window.on_on_product_change_unit_state(make_on_product_change_unit_state(weak, worker));
  window.on_state_modal_confirmed(make_state_modal_confirmed(board, worker, state.lookup_catalogue));
  window.on_card_item_clicked(make_card_item_clicked(weak, worker));
  window.on_delete_modal_confirmed(make_delete_modal_confirmed(board, worker, state.lookup_catalogue));
  window.on_lookup_unit_selected(make_lookup_unit_selected(board, worker));
  window.on_lookup_unit_force_reassign(make_lookup_unit_force_reassign(board, worker));

  // The catalogue timer belongs to the window, so it ticks while the window
  // lives and stops with it.
  auto* catalogue_timer = new QTimer(&window);
  // The captures are copies of shared pointers and a weak window. The lambda must not refer to
  // `state` or to this function's locals, because it goes on ticking after `install_handlers` has
  // returned.
  QObject::connect(catalogue_timer, &QTimer::timeout, &window,
                   [dirty = state.catalog_dirty, weak, catalogue = state.lookup_catalogue, worker_database] {
                     poll_catalog_changes(*dirty, weak, *catalogue, worker_database.get());
                   });
  catalogue_timer->start(kCatalogueTick);

  // Gets the same `catalog_dirty` flag the timer polls. The flag is atomic, so it may be set off
  // the UI thread, and the next tick picks it up there.
  window.on_lookup_create_unit(make_lookup_create_unit(worker, state.lookup_catalogue, state.catalog_dirty));
  window.on_sidebar_save_rx_od(make_sidebar_save_rx_od(weak, worker));
  window.on_sidebar_save_rx_os(make_sidebar_save_rx_os(weak, worker));
  window.on_sidebar_save_purpose(make_sidebar_save_purpose(weak, worker, state.purpose_options));
  window.on_sidebar_copy_rx(make_sidebar_copy_rx(weak));
  window.on_sidebar_view_profile(make_sidebar_view_profile(toast_window));
  window.on_sidebar_view_link(make_sidebar_view_link(weak));
  window.on_sidebar_close(make_sidebar_close(weak));
  window.on_card_jump_to_recipient(make_card_jump_to_recipient(weak, state.dashboard_state, worker));
  window.on_refresh_all_clicked(make_refresh_all_clicked(board, state.service_client));
  window.on_card_refresh(make_card_refresh(board, state.service_client));
  window.on_pick_recipient_clicked(make_pick_recipient_clicked(weak, state.recipient_list));
  window.on_recipient_search_changed(make_recipient_search_changed(weak, state.recipient_list));
  window.on_assign_recipient(
      make_assign_recipient(RecipientPickerCells{board, state.recipient_list, state.current_config, state.sync_now}));
  window.on_create_recipient(
      make_create_recipient(RecipientPickerCells{board, nullptr, state.current_config, state.sync_now}));

  // `configured` was set from `config.has_value()`, so `config` can be dereferenced, and the live
  // client has filled the worker context by now. A failure returns before the three handlers below
  // are wired, and `start_up` then gives up as a whole.
  if (state.configured) {
    if (auto started = start_cache_threads(window, *config, *secrets, worker_database); !started) return started;
  }
  window.on_sidebar_save_discord_username(make_sidebar_save_discord_username(weak, worker, secrets));
  window.on_discord_token_save(make_discord_token_save(weak, secrets));
  window.on_discord_token_clear(make_discord_token_clear(weak, secrets));
  return {};
}

}  // namespace

// Keeps the field's order and turns each colour into its hex text. Three options in give three
// out, and an empty field gives an empty list.
std::vector<PurposeOption> purpose_options_from(const std::vector<github::ProjectFieldOption>& options) {
  std::vector<PurposeOption> kept;
  kept.reserve(options.size());
  for (const auto& option : options) kept.push_back({option.name, option.id, github::option_color_hex(option.color)});
  return kept;
}

// Call it on the UI thread: it sets window properties and creates a timer. It returns only after
// the first cards and the Purpose options were read. On an error the partly built state is
// dropped, but what was already set on the window stays.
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

  // The window gets the unfiltered rows before they are moved into `all_cards`; after that move
  // `rows` must not be read again.
  window.set_cards(rows);
  window.set_status_chips(initial_status_chip_rows());
  *state.all_cards = std::move(rows);

  state.dashboard_state = std::make_shared<DashboardState>(ArchiveStore::load(archive_store_path()));
  // Needs both the cards in `all_cards` and the loaded archive records, and runs before the
  // filters and the chip counts read those same cards.
  evaluate_archive_states(*state.all_cards, state.dashboard_state->archive, now_seconds(), /*at_startup=*/true);

  DiscoveryState& discovery = state.dashboard_state->discovery;
  apply_filters(window, *state.all_cards, discovery);
  update_status_chips(window, discovery, *state.all_cards);
  // Without a configuration the cell was never given a repository here, so the tiles are refreshed
  // from the cards and the dashboard state without one.
  refresh_product_tiles(window, state.current_database->get(), *state.all_cards, *state.dashboard_state);

  state.archive_undo = std::make_shared<std::vector<std::string>>();
  state.lookup_catalogue = std::make_shared<std::vector<CatalogueEntry>>();
  state.catalog_dirty = std::make_shared<std::atomic<bool>>(false);
  // The shared lists and the flag above must exist by now: the wiring copies the pointers, so one
  // assigned to `state` later would not reach a handler that holds a copy.
  if (auto installed = install_handlers(window, state, config, secrets); !installed)
    return std::unexpected(std::move(installed.error()));
  return state;
}

}  // namespace mw
