/*
 * Turns a finished sync cycle into what the window shows, in two steps on the UI thread. The first
 * callback sets status and count, projects the snapshots to rows, parks a copy in the session and
 * writes the rows to the window's cards. It then raises the event whose handler, the second
 * callback, takes the parked rows as the whole board and derives the filtered board, chips and
 * tiles from it. Both hold the session by reference, so it must outlive them, and both look the
 * window up again on every call.
 */
#include "app/sync_complete.h"

#include <chrono>

#include "app/dashboard/product_tiles.h"
#include "app/dashboard/sidebar.h"
#include "app/dashboard/window_rows.h"
#include "app/session/session.h"
#include "app/sync_view_models.h"
#include "app/window/main_window.h"
#include "platform/log.h"

namespace mw {
namespace {

std::chrono::sys_seconds now_seconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::vector<CardData> rows_of(const std::vector<CardViewModel>& cards, SqliteRepository* database) {
  std::vector<CardData> rows;
  rows.reserve(cards.size());
  for (const CardViewModel& vm : cards) rows.push_back(view_model_to_card_data(vm, database));
  return rows;
}

// An open sidebar shows the stored recipient as this sync left it.
void reload_open_sidebar(MainWindow& window, SqliteRepository* database, std::string_view store_slug) {
  if (!window.get_sidebar_visible()) return;
  const std::string recipient_id = window.get_sidebar_recipient_id();
  if (recipient_id.empty()) return;
  if (database) load_sidebar_recipient(window, *database, recipient_id, store_slug);
}

}  // namespace

SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation) {
  return [&session, generation](std::vector<CardSnapshot> snapshots, std::int32_t status) {
    // Compared before anything is touched, so a late result changes neither the window nor the
    // fresh rows: a callback made for generation 3 does nothing once the session is at 4.
    if (session.generation != generation) return;
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const std::string store_slug = session.config ? session.config->shopify_store_slug : std::string();
    SqliteRepository* database = session.database();
    w->set_connection_status(status);
    // The test is on the optional, not on the number, so a count of 0 is still written.
    if (auto count = read_pending_count(database)) w->set_pending_edit_count(*count);
    const std::vector<CardViewModel> cards = synced_card_view_models(snapshots, store_slug, database, now_seconds());
    std::vector<CardData> rows = rows_of(cards, database);
    logf("[on_sync_complete] snapshots={} new_cards={} existing_w_cards={}", snapshots.size(), rows.size(),
         w->get_cards().rows().size());
    // `cards` holds only the filtered board once filters run; the handler
    // takes the whole board from here.
    session.fresh_rows.rows = rows;
    // This move empties `rows`, so the parked copy has to be made before it, and both must be done
    // before the event below.
    update_cards_model(*w, std::move(rows));
    w->invoke_sync_cards_updated();
    reload_open_sidebar(*w, database, store_slug);
  };
}

std::function<void()> make_on_sync_cards_updated(Session& session) {
  return [&session] {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    logf("[on_sync_cards_updated] reading w.get_cards() count={}", w->get_cards().rows().size());
    // Comes first because the filters, chips and tiles below all read `all_cards` and need its new
    // archive states.
    rebuild_all_cards(session.all_cards, session.fresh_rows, session.dashboard.archive, now_seconds());
    apply_filters(*w, session.all_cards, session.dashboard.discovery);
    update_status_chips(*w, session.dashboard.discovery, session.all_cards);
    refresh_product_tiles(*w, session.database(), session.all_cards, session.dashboard);
  };
}

}  // namespace mw
