#include "app/handlers/board_cells.h"

#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"

namespace mw {

std::optional<CardData> card_row(const MainWindow& window, int index) { return window.get_cards().row(index); }

void redraw_board(MainWindow& window, const Session& session) {
  apply_filters(window, session.all_cards, session.dashboard.discovery);
}

}  // namespace mw
