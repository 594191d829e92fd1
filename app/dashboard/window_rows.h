#pragma once
// The one place where the board is written into the window: the cards
// shown (the only writer of the window's `cards`), the counts, the chips and
// the tiles. UI thread only.

#include <cstddef>
#include <span>

#include "app/board/discovery.h"
#include "app/board/view_model.h"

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
// The board narrowed to the cards at `positions` (board positions, in the
// order shown): they become the whole of `cards`, and their number the
// search result count.
void show_board_cards(MainWindow& window, const CardBoard& board, std::span<const std::size_t> positions);
// The first cards of a start, shown before its board lands: `cards` at
// `order` become the whole of `cards`. The counts, chips and tiles stay as
// they are until the board lands and writes everything.
void show_first_cards(MainWindow& window, std::span<const CardViewModel> cards, std::span<const std::size_t> order);
// Card `i` changed on the board: its row, built again, replaces the first
// row of `cards` that shows the card (by key); a card not shown changes
// nothing.
void show_changed_card(MainWindow& window, const CardBoard& board, std::size_t i);

// After a mode change: opens the grid of an option mode never opened before,
// copies the mode's search text into the search field, then rebuilds the
// chips and the board.
void sync_search_ui(MainWindow& window, const CardBoard& board, DiscoveryState& discovery);

}  // namespace mw
