#pragma once
// A shown window for the tests of the window's components, with lookups by
// the elements' names and pointer helpers in window coordinates.

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QColor>
#include <QQuickItem>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "tests/app/window_test_app.h"

// Failures show a QString as its text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace mw::test {

class ShownWindow : public testing::Test {
 protected:
  void SetUp() override {
    window = create_window();
    ASSERT_NE(window, nullptr);
    root = window->quick_window();
    state = window_state(*window);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  }

  QQuickItem* item(const char* name) const { return find_item(*window, QString::fromLatin1(name)); }
  // Every item named `name`, in tree order.
  std::vector<QQuickItem*> items(const char* name) const {
    std::vector<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      if (at->objectName() == QLatin1String(name)) found.push_back(at);
      for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(root->contentItem());
    return found;
  }
  static QRectF geometry(QQuickItem* found) {
    return found ? QRectF(window_pos(found), QSizeF(found->width(), found->height())) : QRectF();
  }
  QRectF geometry(const char* name) const { return geometry(item(name)); }
  static QColor color_of(const QQuickItem* found, const char* property = "color") {
    return found ? found->property(property).value<QColor>() : QColor();
  }
  // Lets bindings and loaders settle, then lets positioners and popups place
  // their items.
  void settle() const {
    test::settle();
    QQuickTest::qWaitForPolish(root);
  }
  // QTest types whole texts into widgets only.
  void type(const char* text) const {
    for (; *text; ++text) QTest::keyClick(root, *text);
    settle();
  }
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const {
    QTest::keyClick(root, key, modifiers);
    settle();
  }
  // The name of the item that has the keys, or "" for none.
  QString focus_name() const {
    QQuickItem* focused = root->activeFocusItem();
    return focused ? focused->objectName() : QString();
  }
  // Whether the ring of a dialog button (FocusRing) is drawn.
  static bool ring_lit(const QQuickItem* ring) {
    return ring && ring->property("border").value<QObject*>()->property("color").value<QColor>() == QColor("#4a7cff");
  }
  // Whether a menu entry or popup row is marked by the keys: it has them and
  // draws its ring.
  static bool marked_by_keys(const QQuickItem* row) {
    return row && row->hasActiveFocus() && row->property("border").value<QObject*>()->property("width").toInt() > 0;
  }
  // Presses each key in turn and checks what `now` reads after it.
  struct KeyStep {
    Qt::Key key;
    const char* expected;
  };
  void expect_after_each(std::initializer_list<KeyStep> steps, const std::function<std::string()>& now) const {
    for (const KeyStep& step : steps) {
      key(step.key);
      EXPECT_EQ(now(), step.expected) << "after key " << step.key;
    }
  }
  // Shift+Tab as a keyboard sends it: Backtab with Shift still held.
  void shift_tab() const { key(Qt::Key_Backtab, Qt::ShiftModifier); }
  void click(QPointF at) const { QTest::mouseClick(root, Qt::LeftButton, {}, at.toPoint()); }
  void hover(QPointF at) const { QTest::mouseMove(root, at.toPoint()); }
  // The tooltip of a line that is cut with an ellipsis (TipText), or nullptr.
  static QObject* tip_of(const QQuickItem* line) {
    return line ? line->findChild<QObject*>(line->objectName() + QStringLiteral("-tip")) : nullptr;
  }
  // Whether that tooltip shows while the pointer rests on the line; the
  // pointer then leaves and the tooltip is gone again.
  bool tip_shows(const QQuickItem* line) const {
    QObject* tip = tip_of(line);
    if (!tip) return false;
    hover(line->mapToScene(QPointF(std::min(20.0, line->width() / 2), line->height() / 2)));
    const bool shown = QTest::qWaitFor([&] { return tip->property("visible").toBool(); }, 500);
    hover({1, 1});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->property("visible").toBool(); }, 1000));
    return shown;
  }
  // Waits until the element's presence is `present` (hover is delivered late).
  bool wait_presence(const char* name, bool present) const {
    return QTest::qWaitFor([&] { return (item(name) != nullptr) == present; }, 2000);
  }

  std::shared_ptr<MainWindow> window;
  QQuickWindow* root = nullptr;
  QObject* state = nullptr;
};

}  // namespace mw::test
