/*
 * Writes the state of the board and its filters into the window's properties and card list.
 * `apply_filters` is the full pass: it computes the filtered board, sets the grid, breadcrumb and
 * count properties, and replaces the cards with rows made on demand. The smaller functions replace
 * the cards with a given selection or redraw a single one. `sync_search_ui` brings search text,
 * chips and cards in line with the current mode.
 */
#include "app/dashboard/window_rows.h"

#include "app/board/card_board.h"
#include "app/board/card_rows.h"
#include "app/board/recipient_tiles.h"
#include "app/dashboard/product_tiles.h"
#include "app/window/main_window.h"
#include "platform/log.h"

namespace mw {

void update_status_chips(MainWindow& window, const DiscoveryState& discovery, const CardBoard& board) {
  std::vector<StatusChip> rows;
  for (const Chip& chip : status_chips(board.chip_cards(), discovery.current())) rows.push_back(status_chip_row(chip));
  window.set_status_chips(std::move(rows));
}

void apply_filters(MainWindow& window, const CardBoard& cards, const DiscoveryState& discovery) {
  const Board board = compute_board(cards.models(), discovery, cards.board_index(discovery.mode()));
  for (const std::string& line : board_log_lines(board, discovery.current(), cards.size())) log_line(line);

  window.set_hidden_archived_count(board.hidden_archived);
  window.set_current_show_archived(board.show_archived);
  int result_count = board.search_result_count();
  switch (board.shape) {
    case BoardShape::Grid: {
      window.set_show_option_grid(true);
      window.set_show_recipient_grid(board.show_recipient_grid);
      window.set_show_filtered_breadcrumb(false);
      if (board.mode == ViewMode::ByRecipient) {
        auto [tiles, row_count] = build_recipient_tiles(cards.rows_at(board.tile_rows), board.dimmed_recipients);
        window.set_recipient_tiles(std::move(tiles));
        window.set_recipient_tiles_row_count(row_count);
      } else {
        // Dereferenced without a check because `product_grid` has a value whenever it is given a
        // board.
        std::vector<ProductTile> tiles = *product_grid(cards, &board, discovery);
        // The product view counts the products it shows, not the cards behind them.
        result_count = static_cast<int>(tiles.size());
        window.set_product_tiles(std::move(tiles));
      }
      break;
    }
    case BoardShape::Tile:
      window.set_show_option_grid(false);
      window.set_show_filtered_breadcrumb(true);
      if (board.filtered_label) window.set_filtered_label(*board.filtered_label);
      break;
    case BoardShape::List:
      window.set_show_option_grid(false);
      window.set_show_filtered_breadcrumb(false);
      break;
  }
  window.set_search_result_count(result_count);
  // True only when there are cards and the filters leave none, so an empty board is not reported
  // as filtered away.
  window.set_filters_hide_all_cards(board.cards.empty() && cards.size() > 0);
  // A card's row is made when a view first reads it: the grid asks only for
  // the cards on screen. The board outlives the window's rows (the session
  // holds both), and every change of its cards writes them again.
  auto shown = std::make_shared<const std::vector<std::size_t>>(board.cards);
  window.get_cards().replace_lazy(
      shown->size(), [&](std::size_t k) -> const SharedRow<CardData>& { return cards.built_row((*shown)[k]); },
      [&cards, shown](std::size_t k) -> SharedRow<CardData> {
        const std::size_t i = (*shown)[k];
        // The positions date from this pass, so a board that has shrunk since may no longer have
        // them: position 7 of 5 cards gives a blank row, and below an empty id, instead of a read
        // past the end.
        return i < cards.size() ? cards.row(i) : std::make_shared<const CardData>();
      },
      [&cards, shown](std::size_t k) -> std::string_view {
        const std::size_t i = (*shown)[k];
        return i < cards.size() ? std::string_view(cards[i].package_id) : std::string_view();
      });
}

// Shows exactly the given board positions, in their order. The mode, grid and breadcrumb
// properties stay as they are.
void show_board_cards(MainWindow& window, const CardBoard& board, std::span<const std::size_t> positions) {
  window.set_search_result_count(static_cast<int>(positions.size()));
  window.set_filters_hide_all_cards(positions.empty() && board.size() > 0);
  window.get_cards().replace(board.rows_at(positions));
}

// Needs no `CardBoard`: the rows are built at once from the view models. Each entry of `order`
// must be a valid index into `cards`, and the result count is left alone.
void show_first_cards(MainWindow& window, std::span<const CardViewModel> cards, std::span<const std::size_t> order) {
  std::vector<CardData> rows;
  rows.reserve(order.size());
  for (const std::size_t i : order) rows.push_back(view_model_to_card_data(cards[i]));
  window.get_cards().replace(std::move(rows));
}

void show_changed_card(MainWindow& window, const CardBoard& board, std::size_t i) {
  auto& cards = window.get_cards();
  // A row's place in the window differs from `i` once the board is filtered, so the row is found
  // by package id. A negative place means the card is not shown and nothing needs redrawing.
  if (const int place = cards.position_of(board[i].package_id, &CardData::package_id); place >= 0)
    cards.set_row(place, *board.row(i));
}

void sync_search_ui(MainWindow& window, const CardBoard& board, DiscoveryState& discovery) {
  ModeState& state = discovery.current_mut();
  if (is_option_mode(discovery.mode()) && !state.tile_selected && !state.selected_tile) state.tile_selected = false;
  // The text comes from the current mode's own state, so after a mode change the search box shows
  // what that mode is filtered by.
  window.set_search_text(state.search_text);
  update_status_chips(window, discovery, board);
  apply_filters(window, board, discovery);
}

}  // namespace mw
