/*
 * Makes the session at start-up and joins it to the window. Without a configuration, start_up
 * lands an empty board at once; with one, start_live_client connects the client and sends the
 * first board's read to a worker while an empty board is shown. install_handlers comes last on
 * both routes, since it asks the session's connection for the configuration and from that either
 * opens the settings dialog or starts the cache threads. The first step that fails ends the pass
 * and hands its text back to the caller. The window's callbacks and the catalogue timer go on
 * using the same Session, so it must outlive them.
 */
#include "app/startup/startup.h"

#include <fmt/format.h>

#include <QTimer>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/board/archive.h"
#include "app/board/card_rows.h"
#include "app/client/live_client.h"
#include "app/client/offline_client.h"
#include "app/core/config.h"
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
#include "app/session/land_board.h"
#include "app/session/sync_complete.h"
#include "app/startup/first_board.h"
#include "app/startup/timing.h"
#include "app/window/main_window.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/project_recipients.h"
#include "platform/log.h"

namespace mw {
namespace {

// The time between two calls of poll_catalog_changes, so about two a second. They run on the UI
// thread, where a shorter tick would take more time from drawing and input.
constexpr auto kCatalogueTick = std::chrono::milliseconds(500);

// The live client made the session's client; its gh probe, the Purpose
// options read and the stored cards run on workers and land when they
// answer. Until the cards land the board is empty and says it is syncing;
// nothing here waits for the network.
std::expected<void, std::string> start_live_client(MainWindow& window, const AppConfig& config, Session& session,
                                                   std::optional<EarlyBoard> early) {
  StepTimer timer;
  // One promise joins two steps: the client gets its future below, and the first board's read gets
  // the promise itself at the end. It is made here because the client is connected before that
  // read is started.
  auto first_board_posted = std::make_shared<std::promise<void>>();
  // get_future may be called only once on a promise, so the single future is turned into a shared
  // one, which can be copied to several waiters. The early read's database goes along when there
  // is one, and null otherwise; this has to come before `early` is moved away below.
  if (auto connected = connect_live_client(session, config, first_board_posted->get_future().share(),
                                           early ? early->database : nullptr);
      !connected)
    return std::unexpected(std::move(connected.error()));
  timer.log("LiveClient::new");

  // This fetch ends on a worker at a time of its own, so it brings its own duration and is logged
  // through log_timing. The StepTimer above would count whatever the UI thread did in the
  // meantime.
  load_purpose_options(session, [](std::chrono::nanoseconds took) { log_timing("Purpose options fetch", took); });

  // Reached only when the client connected; start_up sets 0 instead when there is no
  // configuration. It does not wait for the workers, so it says nothing about whether their reads
  // succeeded.
  window.set_connection_status(1);
  // Last, because it takes both the promise and the early read: neither may be used after this
  // line. Its error, if it has one, becomes the result of the whole function.
  return spawn_first_board_read(session, std::move(first_board_posted), std::move(early));
}

// Every handler of the window's callbacks, in the order they are wired,
// with the start-up work that lies between them.
std::expected<void, std::string> install_handlers(MainWindow& window, Session& session) {
  // Some handlers below are given only these secrets and the weak window, others the whole
  // session. A handler that needs the board or the database has to be made from the session.
  const std::shared_ptr<const SecretStore>& secrets = session.secrets;
  const WeakWindow weak = window.as_weak();

  window.on_sync_cards_updated(make_on_sync_cards_updated(session));
  // The connection is asked, not the configuration start_up was given, so the client must be in
  // place before this function runs.
  if (!session.connection.config()) {
    window.set_settings_modal_open(true);
    // A file that is there but does not read is no missing file: the dialog
    // says why, and that a save keeps the file beside.
    const auto path = config_path();
    // Without a path the default-made result counts as a success holding nothing, so the dialog
    // opens with no message. Only a read that returns an error sets the status text.
    if (auto read = path ? read_app_config_file(*path) : std::expected<std::optional<AppConfig>, std::string>();
        !read) {
      window.set_settings_status(
          fmt::format("Could not read config.toml: {}. Saving keeps it as config.toml.bad.", read.error()));
    }
  }
  window.on_settings_clicked(make_settings_clicked(weak, secrets));
  window.on_settings_cancel_clicked(make_settings_cancel_clicked(weak));
  window.on_shopify_token_clear(make_shopify_token_clear(session));
  window.on_settings_save_clicked(make_settings_save_clicked(session));
  window.on_search_changed(make_search_changed(session));
  window.on_chip_toggled(make_chip_toggled(session));
  window.on_character_pressed(make_character_pressed(session));
  window.on_mode_switch_up(make_mode_switch_up(session));
  window.on_mode_switch_down(make_mode_switch_down(session));
  window.on_esc_pressed(make_esc_pressed(session));
  window.on_tab_clicked(make_tab_clicked(session));
  window.on_home_pressed([] {});
  window.on_end_pressed([] {});
  window.on_tile_clicked(make_tile_clicked(session));
  window.on_card_load_notes(make_card_load_notes(session));
  window.on_card_post_note(make_card_post_note(session));
  window.on_breadcrumb_back(make_breadcrumb_back(session));
  window.on_refresh_products(make_refresh_products(session));
  window.on_toggle_show_archived(make_toggle_show_archived(session));
  window.on_card_archive(make_card_archive(session));
  window.on_card_unarchive(make_card_unarchive(session));
  window.on_card_archive_now(make_card_archive_now(session));
  window.on_toast_undo(make_toast_undo(session));
  window.on_card_open_discord_dm(make_card_open_discord_dm(session));
  window.on_card_copy_email(make_card_copy_email(session));
  window.on_card_open_shopify_customer(make_card_open_shopify_customer(session));
  window.on_card_open_shopify_order(make_card_open_shopify_order(session));
  window.on_card_open_github_issue(make_card_open_github_issue(session));
  window.on_card_start_return(make_card_start_return(session));
  window.on_card_view_warning(make_card_view_warning(session));
  window.on_card_remove_item(make_card_remove_item(session));
  window.on_card_confirm_remove_item(make_card_confirm_remove_item(session));
  window.on_card_remove_single_item(make_card_remove_single_item(session));
  window.on_card_add_item(make_card_add_item(session));
  window.on_lookup_search_changed(make_lookup_search_changed(session));
  window.on_lookup_product_selected(make_lookup_product_selected(session));
  window.on_lookup_create_product(make_lookup_create_product(session));
  window.on_lookup_close(make_lookup_close(session));
  window.on_product_add_clicked(make_on_product_add_clicked(weak));
  window.on_add_product_submit(make_on_add_product_submit(session));
  window.on_add_product_discard(make_on_add_product_discard(weak));
  window.on_add_product_name_changed(make_on_add_product_name_changed(weak));
  window.on_add_product_shopify_url_changed(make_on_add_product_text_ignored());
  window.on_add_product_noop(make_on_add_product_noop());
  window.on_add_product_suggestion_selected(make_on_add_product_text_ignored());
  window.on_product_sidecar_set_image(make_on_product_sidecar_set_image(session));
  window.on_product_sidecar_view_shopify(make_on_product_sidecar_view_shopify(session));
  window.on_product_sidecar_view_issue(make_on_product_sidecar_view_issue(session));
  window.on_product_sidecar_archive(make_on_product_sidecar_archive());
  window.on_product_create_unit_with_serial(make_on_product_create_unit_with_serial(session));
  window.on_product_unit_selection_changed(make_on_product_unit_selection_changed(session));
  window.on_detail_unit_search_changed(make_detail_unit_search_changed(session));
  window.on_product_change_unit_state(make_on_product_change_unit_state(session));
  window.on_state_modal_confirmed(make_state_modal_confirmed(session));
  window.on_card_item_clicked(make_card_item_clicked(session));
  window.on_delete_modal_confirmed(make_delete_modal_confirmed(session));
  window.on_lookup_unit_selected(make_lookup_unit_selected(session));
  window.on_lookup_unit_force_reassign(make_lookup_unit_force_reassign(session));

  // The catalogue timer belongs to the window, so it ticks while the window
  // lives and stops with it.
  auto* catalogue_timer = new QTimer(&window);
  // The lambda holds the session by reference, which works because start_up keeps it on the heap:
  // moving the unique_ptr out to the caller leaves the Session at the same address. Naming the
  // window as context drops the connection when the window goes. The database is asked for anew at
  // each tick, so a tick uses the one the connection has at that moment.
  QObject::connect(catalogue_timer, &QTimer::timeout, &window, [&session] {
    poll_catalog_changes(*session.board.catalog_dirty, session.window, session.board.lookup_catalogue,
                         session.connection.database());
  });
  // The timer needs a running event loop, so no tick can come in between the remaining steps of
  // this function, even if they take longer than 500 ms.
  catalogue_timer->start(kCatalogueTick);

  window.on_lookup_create_unit(make_lookup_create_unit(session));
  window.on_sidebar_save_rx_od(make_sidebar_save_rx_od(session));
  window.on_sidebar_save_rx_os(make_sidebar_save_rx_os(session));
  window.on_sidebar_save_purpose(make_sidebar_save_purpose(session));
  window.on_sidebar_copy_rx(make_sidebar_copy_rx(weak));
  window.on_sidebar_view_profile(make_sidebar_view_profile(weak));
  window.on_sidebar_view_link(make_sidebar_view_link(weak));
  window.on_sidebar_close(make_sidebar_close(session));
  window.on_card_jump_to_recipient(make_card_jump_to_recipient(session));
  window.on_refresh_all_clicked(make_refresh_all_clicked(session));
  window.on_card_refresh(make_card_refresh(session));
  window.on_pick_recipient_clicked(make_pick_recipient_clicked(session));
  window.on_recipient_search_changed(make_recipient_search_changed(session));
  window.on_assign_recipient(make_assign_recipient(session));
  window.on_create_recipient(make_create_recipient(session));

  // Without a configuration these threads are not started and the wiring simply goes on. If a
  // thread fails to start, the function returns here with the handlers below not yet installed;
  // start_up passes the error on and run_program ends the process, so the window never runs half
  // wired.
  if (session.connection.config()) {
    if (auto started = start_cache_threads(session); !started) return started;
  }
  window.on_sidebar_save_discord_username(make_sidebar_save_discord_username(session));
  window.on_discord_token_save(make_discord_token_save(weak, secrets));
  window.on_discord_token_clear(make_discord_token_clear(weak, secrets));
  return {};
}

}  // namespace

std::expected<std::unique_ptr<Session>, std::string> start_up(MainWindow& window, std::optional<AppConfig> config,
                                                              std::shared_ptr<const SecretStore> secrets,
                                                              std::optional<EarlyBoard> early) {
  // The session gets a weak handle to the window, not ownership of it. The archive store is loaded
  // here, before either route below puts a board on the window.
  auto session =
      std::make_unique<Session>(window.as_weak(), ArchiveStore::load(archive_store_path()), std::move(secrets));
  Session& s = *session;

  // Gives the chips their first rows on both routes. With a configuration they are updated again
  // below, from the session's own filter and cards.
  window.set_status_chips(initial_status_chip_rows());
  if (!config) {
    window.set_connection_status(0);
    // No stored cards are read on this route: nullopt stands in their place, and an early read, if
    // one was passed, is left unused.
    land_board(s, std::nullopt, Landing::StartUp);
  } else {
    // On failure the session is destroyed on return. No callback of the window has been installed
    // by then, so none is left pointing at it.
    if (auto live = start_live_client(window, *config, s, std::move(early)); !live)
      return std::unexpected(std::move(live.error()));
    // The empty board until the stored cards land; they run the archive pass.
    apply_filters(window, s.board.cards, s.board.dashboard.discovery);
    // Follows apply_filters and uses the same discovery state and cards, so the chips and the
    // board shown describe the same thing until the stored cards land.
    update_status_chips(window, s.board.dashboard.discovery, s.board.cards);
  }

  // On both routes the window already has its connection status and a board by now, so the
  // handlers start from a complete state.
  if (auto installed = install_handlers(window, s); !installed) return std::unexpected(std::move(installed.error()));
  return session;
}

}  // namespace mw
