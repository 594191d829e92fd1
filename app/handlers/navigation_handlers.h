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

// True for a non-empty text of printable characters only (no C0 or C1
// control character, no DEL).
bool is_printable_text(std::string_view text);

std::function<void(const std::string&)> make_search_changed(Session& session);
std::function<void(const std::string&)> make_character_pressed(Session& session);
std::function<void()> make_mode_switch_up(Session& session);
std::function<void()> make_mode_switch_down(Session& session);
std::function<void()> make_esc_pressed(Session& session);
std::function<void(int)> make_tab_clicked(Session& session);
std::function<void(const std::string&)> make_tile_clicked(Session& session);
std::function<void()> make_breadcrumb_back(Session& session);
// Holds no rows: the `tab-clicked` handler it raises redraws the board.
std::function<void(const std::string&)> make_card_jump_to_recipient(Session& session);

}  // namespace mw
