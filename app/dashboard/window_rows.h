#pragma once
// The one place where a computed board is written into the window: the
// cards shown, the counts, the chips and the tiles. UI thread only.

#include "app/board/discovery.h"

namespace mw {

class CardBoard;
class MainWindow;

// Rebuilds `status-chips` from every card and the current mode's filters.
void update_status_chips(MainWindow& window, const DiscoveryState& discovery, const CardBoard& board);

// Recomputes the board from every card and the current mode and writes it:
// `cards` (rows built only for the cards shown), the counts, the grid flags,
// the tiles (the product grid as `product_grid` makes it) and the
// breadcrumb label.
void apply_filters(MainWindow& window, const CardBoard& board, const DiscoveryState& discovery);
// After a mode change: opens the grid of an option mode never opened before,
// copies the mode's search text into the search field, then rebuilds the
// chips and the board.
void sync_search_ui(MainWindow& window, const CardBoard& board, DiscoveryState& discovery);

}  // namespace mw
