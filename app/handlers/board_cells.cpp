#include "app/handlers/board_cells.h"

#include <algorithm>

#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"

namespace mw {

std::optional<CardData> card_row(const MainWindow& window, int index) { return window.get_cards().row(index); }

std::optional<CardData> chosen_card(const MainWindow& window, const Session& session, std::string_view key, int index) {
  if (key.empty()) return card_row(window, index);
  if (const auto i = session.board.find(key)) return *session.board.row(*i);
  warn_card_gone(session.window);
  return std::nullopt;
}

void redraw_board(MainWindow& window, const Session& session) {
  apply_filters(window, session.board, session.dashboard.discovery);
}

}  // namespace mw
