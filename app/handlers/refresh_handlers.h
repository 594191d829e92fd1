#pragma once
// The handlers of the status chip bar and of the refresh buttons (a card's,
// and refresh-all in the header). A refresh request only raises the sync's
// flag, so each handler finishes its whole sequence in one call; the board's
// contents change when the sync posts its results. UI thread only.

#include <functional>

#include "app/handlers/board_cells.h"

namespace mw {

// `chip-toggled`: chips 0–6 toggle a shipment status, 7 shows or hides
// archived cards, later chips toggle "Unassigned" or a purpose by their label.
std::function<void(int)> make_chip_toggled(BoardCells cells);

}  // namespace mw
