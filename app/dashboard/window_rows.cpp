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
        window.set_product_tiles(*product_grid(cards, &board));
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
  window.set_search_result_count(board.search_result_count());
  window.get_cards().replace_each(
      board.cards.size(), [&](std::size_t k) -> const SharedRow<CardData>& { return cards.row(board.cards[k]); });
}

void show_board_cards(MainWindow& window, const CardBoard& board, std::span<const std::size_t> positions) {
  window.set_search_result_count(static_cast<int>(positions.size()));
  window.get_cards().replace(board.rows_at(positions));
}

void show_changed_card(MainWindow& window, const CardBoard& board, std::size_t i) {
  auto& cards = window.get_cards();
  const std::string& key = board[i].package_id;
  int place = 0;
  for (const CardData& row : cards.rows()) {
    if (row.package_id == key) {
      cards.set_row(place, *board.row(i));
      return;
    }
    ++place;
  }
}

void sync_search_ui(MainWindow& window, const CardBoard& board, DiscoveryState& discovery) {
  ModeState& state = discovery.current_mut();
  if (is_option_mode(discovery.mode()) && !state.tile_selected && !state.selected_tile) state.tile_selected = false;
  window.set_search_text(state.search_text);
  update_status_chips(window, discovery, board);
  apply_filters(window, board, discovery);
}

}  // namespace mw
