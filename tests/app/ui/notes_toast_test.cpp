// The toast: its four looks, the Undo button, and the window's hide timer.
#include "tests/app/shown_window.h"

namespace mw {
namespace {

// Sets toast properties through the window's typed setters, lets the scene settle, then looks up
// the drawn items by name and checks their geometry, colour, text and presence. The tests go
// through the variants of undo and warning, long messages, clicks on the undo button and the hide
// timer, whose running flag is read from the window's state object. A toast stays up between calls
// unless a step or the timer hides it, so many checks run on a toast that changes in place.
class ToastTest : public test::ShownWindow {
 protected:
  // Visibility comes last, so a toast that appears already has its text and flags; whether the
  // timer starts depends on the undo flag at that moment. On a toast already shown, only the text
  // and flags change.
  void show_toast(const char* message, bool undo, bool warning) {
    window->set_toast_message(message);
    window->set_toast_has_undo(undo);
    window->set_toast_is_warning(warning);
    window->set_toast_visible(true);
    settle();
  }
  bool timer_running() const { return state->property("toast_timer_running").toBool(); }
};

TEST_F(ToastTest, WidthPlaceColourAndPartFollowUndoAndWarning) {
  EXPECT_EQ(item("Toast"), nullptr);
  const struct {
    bool undo, warning;
    QRectF box;
    const char* color;
    const char* part;
  } cases[] = {
      {true, false, {420, 668, 360, 32}, "#e04a7cff", "UndoToast"},
      {true, true, {420, 668, 360, 32}, "#ccf0a030", "UndoToast"},
      {false, true, {400, 668, 400, 32}, "#ccf0a030", "ToastMessage"},
      {false, false, {470, 668, 260, 32}, "#e04a7cff", "ToastMessage"},
  };
  // The toast is not hidden between cases, so each one also checks the switch from the one before.
  // Every box is centred on x = 600 (420 + 360 / 2, 400 + 400 / 2, 470 + 260 / 2) and ends at y =
  // 700.
  for (const auto& c : cases) {
    show_toast("Archived Ada. Undo?", c.undo, c.warning);
    QQuickItem* box = item("ToastBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(geometry(box), c.box) << c.part << c.warning;
    EXPECT_EQ(color_of(box).name(QColor::HexArgb), QString::fromLatin1(c.color)) << c.part << c.warning;
    EXPECT_EQ(box->property("radius").toDouble(), 16);
    EXPECT_NE(item(c.part), nullptr) << c.part;
    EXPECT_EQ(item(c.undo ? "ToastMessage" : "UndoToast"), nullptr) << c.part;
  }
  // The plain message is centred over the whole box; an empty one still
  // shows the box.
  show_toast("", false, false);
  EXPECT_EQ(geometry("ToastMessage"), QRectF(470, 668, 260, 32));
  EXPECT_EQ(item("ToastMessage")->property("text").toString(), QString());
}

// A message longer than the box wraps and the box grows upwards, its bottom
// where a one-line toast's is (above the archived-results footer while that
// shows), so the whole text is read; past four lines it is cut.
TEST_F(ToastTest, ALongMessageWrapsToShowItsWholeText) {
  const QString cause = QStringLiteral(
      "Failed to store Discord token: failed to write credential: Couldn't access the keyring: "
      "the Secret Service is not running");
  for (const bool undo : {false, true}) {
    for (const bool footer : {false, true}) {
      SCOPED_TRACE(testing::Message() << "undo " << undo << " footer " << footer);
      window->set_hidden_archived_count(footer ? 3 : 0);
      show_toast(cause.toUtf8().constData(), undo, true);
      QQuickItem* message = item(undo ? "UndoToastMessage" : "ToastMessage");
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->property("text").toString(), cause);
      // Together with the line count, this tells a message that wrapped in full from one that was
      // cut short.
      EXPECT_FALSE(message->property("truncated").toBool());
      EXPECT_GT(message->property("lineCount").toInt(), 1);
      const QRectF box = geometry("ToastBox");
      EXPECT_GT(box.height(), 32);
      // The footer lifts the bottom edge by 40 px, and extra lines move only the top.
      EXPECT_EQ(box.bottom(), footer ? 660 : 700);
      EXPECT_TRUE(box.contains(geometry(message)));
      if (footer) {
        EXPECT_LT(box.bottom(), geometry("ArchivedHiddenFooter").top());
      }
    }
  }
  // A dialog's own failure is told below its box, never over its buttons.
  window->set_hidden_archived_count(0);
  window->set_settings_modal_open(true);
  show_toast(cause.toUtf8().constData(), false, true);
  ASSERT_NE(item("settings-panel"), nullptr);
  EXPECT_GE(geometry("ToastBox").top(), geometry("settings-panel").bottom());
  EXPECT_LE(geometry("ToastBox").bottom(), 760);
  window->set_settings_modal_open(false);

  show_toast(cause.repeated(4).toUtf8().constData(), false, true);
  EXPECT_EQ(item("ToastMessage")->property("lineCount").toInt(), 4);
  EXPECT_TRUE(item("ToastMessage")->property("truncated").toBool());
}

TEST_F(ToastTest, UndoRaisesOncePerClick) {
  int undone = 0;
  window->on_toast_undo([&] { ++undone; });
  show_toast("Archived Ada. Undo?", true, false);
  EXPECT_EQ(geometry("UndoToastMessage"), QRectF(432, 672, 282, 24));
  EXPECT_EQ(item("UndoToastMessage")->property("text").toString(), QStringLiteral("Archived Ada. Undo?"));
  const QRectF button = geometry("UndoButton");
  // The button ends at 768, 12 px inside the box's right edge at 780, and starts 8 px after the
  // message, which ends at 714.
  EXPECT_EQ(button, QRectF(420 + 302, 672, 46, 22));
  click(button.center());
  // The handler only counts and leaves the toast up, so the second click lands on the same button.
  click(button.center());
  EXPECT_EQ(undone, 2);
  click(QPointF(500, 684));  // the message: nothing
  EXPECT_EQ(undone, 2);
  EXPECT_TRUE(window->get_toast_visible());
}

TEST_F(ToastTest, HideTimerRunsOnlyForToastsThatAppearWithoutUndo) {
  const struct {
    const char* step;
    std::function<void(MainWindow&)> change;
    bool running;
  } steps[] = {
      {"shown with undo", [](MainWindow& w) { w.set_toast_has_undo(true), w.set_toast_visible(true); }, false},
      {"undo dropped while shown", [](MainWindow& w) { w.set_toast_has_undo(false); }, false},
      {"hidden", [](MainWindow& w) { w.set_toast_visible(false); }, false},
      {"shown without undo", [](MainWindow& w) { w.set_toast_visible(true); }, true},
      {"undo added while shown", [](MainWindow& w) { w.set_toast_has_undo(true); }, true},
      {"hidden by its writer", [](MainWindow& w) { w.set_toast_visible(false); }, false},
  };
  // The steps build on each other and must keep their order: "shown without undo" relies on the
  // flag dropped two steps earlier and on the toast having been hidden just before.
  for (const auto& s : steps) {
    s.change(*window);
    settle();
    EXPECT_EQ(timer_running(), s.running) << s.step;
  }
}

TEST_F(ToastTest, ASecondToastDoesNotRestartTheHideTimer) {
  state->setProperty("toast_timeout", 400);
  show_toast("First", false, false);
  QTest::qWait(250);
  show_toast("Second", false, true);  // already visible: the timer keeps counting
  // About 150 ms of the 400 remain after the 250 ms wait, so 300 ms is enough for the first
  // countdown. A timer restarted by the second toast would need 400 ms more and miss the limit.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 300));
  settle();
  EXPECT_EQ(item("Toast"), nullptr);
  EXPECT_FALSE(timer_running());
}

}  // namespace
}  // namespace mw
