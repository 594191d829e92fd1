#pragma once
// Between the dashboard's values and the window: card view models to the
// window's card rows, chip values to chip rows, the archive rule onto the
// board, and the one place where a computed board is written into the
// window. UI thread only.

#include <chrono>
#include <span>
#include <vector>

#include "app/board/archive.h"
#include "app/board/chips.h"
#include "app/board/discovery.h"
#include "app/board/filters.h"
#include "app/board/view_model.h"
#include "app/window/rows.h"

namespace mw {

class CardBoard;
class MainWindow;

// The window row of a view model: texts, flags, labels, the avatar picture
// of `avatar_path`, notes and the item squares of its items and item facts.
CardData view_model_to_card_data(const CardViewModel& vm);

inline Argb argb_of(Rgb color) { return Argb{color.argb()}; }
StatusChip status_chip_row(const Chip& chip);
std::vector<StatusChip> initial_status_chip_rows();
// Rebuilds `status-chips` from every card and the current mode's filters.
void update_status_chips(MainWindow& window, const DiscoveryState& discovery, const CardBoard& board);

// Evaluates every card's archive rule in one pass (one save) and sets the
// states that changed. At start-up marked cards are archived at once.
void evaluate_archive_states(CardBoard& board, ArchiveStore& store, std::chrono::sys_seconds now, bool at_startup);

// Recomputes the board from every card and the current mode and writes it:
// `cards` (rows built only for the cards shown), the counts, the grid flags,
// the tiles and the breadcrumb label.
void apply_filters(MainWindow& window, const CardBoard& board, const DiscoveryState& discovery);
// After a mode change: opens the grid of an option mode never opened before,
// copies the mode's search text into the search field, then rebuilds the
// chips and the board.
void sync_search_ui(MainWindow& window, const CardBoard& board, DiscoveryState& discovery);

}  // namespace mw
