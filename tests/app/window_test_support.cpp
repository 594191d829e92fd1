// Lookups and waits shared by the window tests and the screenshot run.
#include "tests/app/window_test_app.h"

#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace mw::test {

// A failure is recorded without ending the test and nullptr comes back, so callers must ASSERT on
// the result before using it.
std::shared_ptr<MainWindow> create_window() {
  auto window = MainWindow::create();
  if (!window) ADD_FAILURE() << window.error();
  return window ? *window : nullptr;
}

// The root itself is tested before its children, so it can be the match. A null root gives
// nullptr.
QQuickItem* find_item(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem* child : root->childItems()) {
    if (QQuickItem* found = find_item(child, name)) return found;
  }
  return nullptr;
}

QObject* window_state(const MainWindow& window) {
  // Read as the root names it, in the root's own context.
  QQmlContext* context = qmlContext(window.quick_window());
  if (!context) return nullptr;
  QQmlExpression expression(context, window.quick_window(), QStringLiteral("WindowState"));
  // A result that is not a QObject converts to nullptr.
  return expression.evaluate().value<QObject*>();
}

std::vector<QQuickItem*> card_tiles(const MainWindow& window) {
  std::vector<QQuickItem*> tiles;
  QQuickItem* board = find_item(window, QStringLiteral("CardBoard"));
  if (!board) return tiles;
  // Tiles sit two levels down: the board's content item holds cells, and a cell holds its
  // CardTile.
  for (QQuickItem* cell : board->property("contentItem").value<QQuickItem*>()->childItems()) {
    for (QQuickItem* child : cell->childItems()) {
      if (child->objectName() == QStringLiteral("CardTile")) tiles.push_back(child);
    }
  }
  // The order of child items need not follow the cards, so the tiles are sorted by their own
  // index.
  std::ranges::sort(tiles, {}, [](QQuickItem* tile) { return tile->property("card_index").toInt(); });
  return tiles;
}

Picture picture_of(const QImage& image) {
  // Static, so the folder is removed only at program exit and the counter gives each picture a new
  // path: picture-1.png, picture-2.png and so on.
  static QTemporaryDir folder;
  static int saved = 0;
  const QString file = folder.filePath(QStringLiteral("picture-%1.png").arg(++saved));
  if (!image.save(file, "PNG")) ADD_FAILURE() << "could not save a picture to " << file.toStdString();
  return picture_file(file.toStdString());
}

void settle() {
  // Handling one event can post others, so a single pass may not be enough.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QPointF window_pos(QQuickItem* item) { return item->mapToScene(QPointF(0, 0)); }

}  // namespace mw::test
