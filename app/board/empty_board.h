#pragma once
// What the board says while it shows no card and no search hides them: the
// filters when they hide every card, else what the connection is doing.
// Values only; the window's empty-state text reads it.

#include <string_view>

namespace mw {

// `connection_status` is the window's: 0 not configured, 1 connecting,
// 2 connected, 3 disconnected, 4 connected without Shopify.
std::string_view empty_board_message(bool filters_hide_all_cards, int connection_status);

}  // namespace mw
