#pragma once
// The handlers that move the user around the board: the search field and
// typing past it, the four view modes by tab or key, tiles, the breadcrumb,
// the jump from a card to its recipient, and Escape with its order of
// precedence. Each changes the navigation state and redraws; in the
// recipient and product views it also opens the sidebar or the product
// detail (only with a configuration). UI thread only.

#include <functional>
#include <optional>
#include <string>

#include "app/handlers/board_cells.h"

namespace mw {

// What the navigation handlers hold: the board, and the store and settings
// that the sidebar, the product detail and the product tiles read.
struct NavigationCells {
  BoardCells board;
  std::optional<WorkerContext> worker;
};

// True for a non-empty text of printable characters only (no C0 or C1
// control character, no DEL).
bool is_printable_text(std::string_view text);

std::function<void(const std::string&)> make_search_changed(NavigationCells cells);
std::function<void(const std::string&)> make_character_pressed(BoardCells cells);
std::function<void()> make_mode_switch_up(NavigationCells cells);
std::function<void()> make_mode_switch_down(NavigationCells cells);
std::function<void()> make_esc_pressed(BoardCells cells);
std::function<void(int)> make_tab_clicked(NavigationCells cells);
std::function<void(const std::string&)> make_tile_clicked(NavigationCells cells);
std::function<void()> make_breadcrumb_back(NavigationCells cells);
// Holds no rows: the `tab-clicked` handler it raises redraws the board.
std::function<void(const std::string&)> make_card_jump_to_recipient(WeakWindow window,
                                                                     std::shared_ptr<DashboardState> dashboard_state,
                                                                     std::optional<WorkerContext> worker);

}  // namespace mw
