#pragma once
// The live client's update callback and the `sync-cards-updated` handler that
// start-up installs: a finished sync cycle becomes the window's card rows, and
// the rows become the whole board, its chips and tiles. Both run on the UI
// thread; the cells they share are used there only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dashboard/discovery.h"
#include "app/sync/sync_thread.h"
#include "app/sync_results.h"
#include "app/sync_view_models.h"
#include "app/window/rows.h"
#include "app/window/weak_window.h"

namespace mw {

// The update callback: sets the connection status and the pending-edit
// count, builds the rows of every snapshot, leaves a copy of them in `fresh`,
// writes them into `cards`, raises `sync-cards-updated` and reloads the
// recipient sidebar when it is open. A result for a gone window is dropped.
SyncCompleteCallback make_on_sync_complete(std::string store_slug, WeakWindow window,
                                           std::shared_ptr<SharedDatabase> database,
                                           std::shared_ptr<FreshBoardRows> fresh);

// The `sync-cards-updated` handler: takes the rows a sync left in `fresh`
// (or keeps `all_cards`) as the whole board, evaluates their archive rule and
// rebuilds the filtered board, the chips and the product tiles (read from
// the repository in `current_database`, which a settings save may replace).
std::function<void()> make_on_sync_cards_updated(
    WeakWindow window, std::shared_ptr<DashboardState> dashboard_state,
    std::shared_ptr<std::vector<CardData>> all_cards, std::shared_ptr<FreshBoardRows> fresh,
    std::shared_ptr<std::shared_ptr<SqliteRepository>> current_database);

}  // namespace mw
