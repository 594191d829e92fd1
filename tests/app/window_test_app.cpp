// The main of the window tests: GoogleTest inside a QGuiApplication with the
// Basic style, as the program runs.
#include "tests/app/window_test_app.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QQuickStyle>

namespace mw::test {

std::shared_ptr<MainWindow> create_window() {
  auto window = MainWindow::create();
  if (!window) ADD_FAILURE() << window.error();
  return window ? *window : nullptr;
}

QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QPointF window_pos(QQuickItem* item) { return item->mapToScene(QPointF(0, 0)); }

}  // namespace mw::test

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
