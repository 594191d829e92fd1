#include "app/handlers/board_cells.h"

#include "app/board/item_squares.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"

namespace mw {

namespace {

// The board's card the window shows at `index`: the one whose row it is
// (the window shows the board's own rows), else, for a row written in its
// place since, the first card with the row's key.
const CardViewModel* shown_card(const MainWindow& window, const BoardState& board, int index, bool& has_row) {
  const CardData* row = window.get_cards().at(index);
  has_row = row != nullptr;
  if (!row) return nullptr;
  for (std::size_t i = 0; i < board.cards.size(); ++i)
    if (board.cards.built_row(i).get() == row) return &board.cards[i];
  return board.card(row->package_id);
}

}  // namespace

const CardViewModel* chosen_card(const MainWindow& window, const Session& session, std::string_view key, int index) {
  bool has_row = true;
  const CardViewModel* card = key.empty() ? shown_card(window, session.board, index, has_row) : session.board.card(key);
  if (!card && has_row) warn_card_gone(session.window);
  return card;
}

std::vector<ItemSquare> item_squares_of(const CardViewModel& card) {
  CardData row;
  build_item_squares(row, card);
  return std::move(row.item_squares);
}

}  // namespace mw
