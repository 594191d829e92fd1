/*
 * Shows toasts on a real window and runs Qt's event loop until their timers fire. Showing a toast
 * sets its text, flags and visibility at once; the timer later clears the visibility and the undo
 * flag. A timer is not tied to its own toast, so the first to fire hides whatever is on show.
 * Windows are passed as weak handles and may be gone by then.
 */
#include "app/window/toast.h"

#include <gtest/gtest.h>
#include <QTest>

#include "tests/app/window_test_app.h"

namespace mw {
namespace {

TEST(Toast, ShowsItsMessageAndHidesItselfAndItsUndoButton) {
  auto window = test::create_window();
  ASSERT_TRUE(window);
  show_toast_for(window->as_weak(), "Archived Ann", /*has_undo=*/true, /*is_warning=*/true,
                 std::chrono::milliseconds(50));
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_EQ(window->get_toast_message(), "Archived Ann");
  EXPECT_TRUE(window->get_toast_has_undo());
  EXPECT_TRUE(window->get_toast_is_warning());

  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 2000));
  EXPECT_FALSE(window->get_toast_has_undo());
  EXPECT_EQ(window->get_toast_message(), "Archived Ann");  // the text stays; only visibility changes
}

TEST(Toast, AnEarlierToastsTimerHidesALaterToast) {
  auto window = test::create_window();
  ASSERT_TRUE(window);
  show_toast_for(window->as_weak(), "first", false, false, std::chrono::milliseconds(100));
  // Shown with undo so that the check below sees the flag cleared. Its own 60 s timer lies far
  // beyond the 5 s wait.
  show_toast_for(window->as_weak(), "second", true, false, std::chrono::seconds(60));
  // Only the first toast's timer can hide the second toast this soon.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 5000));
  EXPECT_FALSE(window->get_toast_has_undo());
  EXPECT_EQ(window->get_toast_message(), "second");
}

TEST(Toast, AGoneWindowIsLeftAlone) {
  // Declared outside the block so that it outlives the window, which goes while the 10 ms timer is
  // still pending.
  WeakWindow gone;
  {
    auto window = test::create_window();
    ASSERT_TRUE(window);
    gone = window->as_weak();
    show_toast_for(gone, "late", false, false, std::chrono::milliseconds(10));
  }
  show_toast(gone, "never shown", false, false);
  QTest::qWait(30);  // the pending timer went with its window
  SUCCEED();
}

}  // namespace
}  // namespace mw
