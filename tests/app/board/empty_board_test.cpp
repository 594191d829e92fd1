/*
 * Runs a table of cases through empty_board_message: when filters hide all cards their message
 * wins whatever the status number is, and otherwise the status picks the text, with -1 reading the
 * same as 2.
 */
#include "app/board/empty_board.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(EmptyBoardMessage, FiltersFirstThenTheConnection) {
  const struct {
    bool filters_hide_all;
    int status;
    std::string_view message;
  } cases[] = {{false, 0, "Open Settings to connect your GitHub project"},
               {false, 1, "Syncing..."},
               {false, 2, "No orders to show"},
               {false, 4, "Connect Shopify to see orders"},
               {false, -1, "No orders to show"},
               {true, 0, "No cards match the filters"},
               {true, 4, "No cards match the filters"}};
  for (const auto& c : cases) EXPECT_EQ(empty_board_message(c.filters_hide_all, c.status), c.message) << c.status;
}

}  // namespace
}  // namespace mw
