/*
 * Returns views of string literals, so a caller may keep one without copying; statuses 2, 3 and
 * any unknown number share the last text.
 */
#include "app/board/empty_board.h"

namespace mw {

std::string_view empty_board_message(bool filters_hide_all_cards, int connection_status) {
  if (filters_hide_all_cards) return "No cards match the filters";
  switch (connection_status) {
    case 0:
      return "Open Settings to connect your GitHub project";
    case 1:
      return "Syncing...";
    case 4:
      return "Connect Shopify to see orders";
    default:
      return "No orders to show";
  }
}

}  // namespace mw
