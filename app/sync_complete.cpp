#include "app/sync_complete.h"

#include <chrono>
#include <mutex>

#include "app/dashboard/sidebar.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "platform/log.h"

namespace mw {
namespace {

std::chrono::sys_seconds now_seconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

std::vector<CardData> rows_of(const std::vector<CardViewModel>& cards, SharedDatabase& database) {
  std::lock_guard lock(database.mutex);
  std::vector<CardData> rows;
  rows.reserve(cards.size());
  for (const CardViewModel& vm : cards) rows.push_back(view_model_to_card_data(vm, database.repository.get()));
  return rows;
}

// An open sidebar shows the stored recipient as this sync left it.
void reload_open_sidebar(MainWindow& window, SharedDatabase& database, std::string_view store_slug) {
  if (!window.get_sidebar_visible()) return;
  const std::string recipient_id = window.get_sidebar_recipient_id();
  if (recipient_id.empty()) return;
  std::lock_guard lock(database.mutex);
  if (database.repository) load_sidebar_recipient(window, *database.repository, recipient_id, store_slug);
}

}  // namespace

SyncCompleteCallback make_on_sync_complete(std::string store_slug, WeakWindow window,
                                           std::shared_ptr<SharedDatabase> database,
                                           std::shared_ptr<FreshBoardRows> fresh) {
  return [store_slug = std::move(store_slug), window, database = std::move(database), fresh = std::move(fresh)](
             std::vector<CardSnapshot> snapshots, std::int32_t status) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    w->set_connection_status(status);
    if (auto count = read_pending_count(*database)) w->set_pending_edit_count(*count);
    const std::vector<CardViewModel> cards = synced_card_view_models(snapshots, store_slug, *database, now_seconds());
    std::vector<CardData> rows = rows_of(cards, *database);
    logf("[on_sync_complete] snapshots={} new_cards={} existing_w_cards={}", snapshots.size(), rows.size(),
         w->get_cards().rows().size());
    // `cards` holds only the filtered board once filters run; the handler
    // takes the whole board from here.
    fresh->rows = rows;
    update_cards_model(*w, std::move(rows));
    w->invoke_sync_cards_updated();
    reload_open_sidebar(*w, *database, store_slug);
  };
}

std::function<void()> make_on_sync_cards_updated(
    WeakWindow window, std::shared_ptr<DashboardState> dashboard_state,
    std::shared_ptr<std::vector<CardData>> all_cards, std::shared_ptr<FreshBoardRows> fresh,
    std::shared_ptr<std::shared_ptr<SqliteRepository>> current_database) {
  return [window, dashboard_state = std::move(dashboard_state), all_cards = std::move(all_cards),
          fresh = std::move(fresh), current_database = std::move(current_database)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    logf("[on_sync_cards_updated] reading w.get_cards() count={}", w->get_cards().rows().size());
    rebuild_all_cards(*all_cards, *fresh, dashboard_state->archive, now_seconds());
    apply_filters(*w, *all_cards, dashboard_state->discovery);
    update_status_chips(*w, dashboard_state->discovery, *all_cards);
    refresh_product_tiles(*w, current_database->get(), *all_cards, *dashboard_state);
  };
}

}  // namespace mw
