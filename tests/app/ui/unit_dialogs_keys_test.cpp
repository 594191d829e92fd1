// The unit dialogs by keys: each opens with the ring on the button Return
// presses, Tab and Shift+Tab (as a keyboard sends them) walk its buttons,
// and the keys go back to the board when it closes.
#include "tests/app/ui/unit_dialogs_fixture.h"

namespace mw::test {
namespace {

TEST_F(UnitDialogTest, DeleteOpensOnOkAndTheKeysWalkBothWays) {
  open_delete_dialog("Remove unit?", "SN-1", "", 3, 1);
  ASSERT_EQ(focus_name(), QStringLiteral("delete-confirm-focus"));
  EXPECT_TRUE(ring_lit(item("delete-confirm-focus")));
  key(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("delete-cancel-focus"));
  EXPECT_TRUE(ring_lit(item("delete-cancel-focus")));
  EXPECT_FALSE(ring_lit(item("delete-confirm-focus")));
  shift_tab();
  EXPECT_EQ(focus_name(), QStringLiteral("delete-confirm-focus"));
  shift_tab();
  EXPECT_EQ(focus_name(), QStringLiteral("delete-cancel-focus"));
  key(Qt::Key_Return);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));

  open_delete_dialog("Remove unit?", "SN-1", "", 3, 1);
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"delete 3 1"});
  EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));
}

TEST_F(UnitDialogTest, StateOpensOnCancelAndShiftTabGoesUpTheButtons) {
  open_state_modal("SN-2", "Processing", true, true);
  ASSERT_EQ(focus_name(), QStringLiteral("cancel-focus"));
  EXPECT_TRUE(ring_lit(item("cancel-focus")));
  shift_tab();
  EXPECT_NE(focus_name(), QStringLiteral("cancel-focus"));
  EXPECT_FALSE(ring_lit(item("cancel-focus")));
  key(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("cancel-focus"));
  // Shift+Tab from "Returned" reaches "Delivered" above it.
  for (int i = 0; i < 8 && focus_name() != QStringLiteral("returned-focus"); ++i) key(Qt::Key_Tab);
  ASSERT_EQ(focus_name(), QStringLiteral("returned-focus"));
  shift_tab();
  EXPECT_EQ(focus_name(), QStringLiteral("delivered-focus"));
  EXPECT_TRUE(ring_lit(item("delivered-focus")));
  key(Qt::Key_Escape);
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));

  open_state_modal("SN-2", "Processing", false, false);
  key(Qt::Key_Return);
  EXPECT_TRUE(raised.empty());
  EXPECT_FALSE(window->get_state_modal_visible());
  EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));
}

}  // namespace
}  // namespace mw::test
