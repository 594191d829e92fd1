#pragma once
// The board's cards made the session's board and drawn into the window, for
// the handler tests (the cards themselves come from the card factory).

#include <vector>

#include "app/board/card_board.h"
#include "app/dashboard/window_rows.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "tests/app/board/card_factory.h"

namespace mw::test {

// Makes the cards the session's whole board and writes it into the window.
inline void show_board(MainWindow& window, Session& session, std::vector<CardViewModel> cards) {
  session.board.cards.assign(std::move(cards));
  apply_filters(window, session.board.cards, session.board.dashboard.discovery);
}

}  // namespace mw::test
