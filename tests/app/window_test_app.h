#pragma once
// Test support for the window: the application object the window needs, a
// created window, and lookups of its elements by the system's names.

#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <memory>
#include <vector>

#include "app/board/picture.h"
#include "app/window/main_window.h"

namespace mw::test {

// The window as start-up creates it, offscreen.
std::shared_ptr<MainWindow> create_window();

// The first item named `name` below `root` (depth first), or nullptr.
QQuickItem* find_item(QQuickItem* root, const QString& name);
inline QQuickItem* find_item(const MainWindow& window, const QString& name) {
  return find_item(window.quick_window()->contentItem(), name);
}

// The window's own state, the `WindowState` singleton of its engine (made
// when the window loaded).
QObject* window_state(const MainWindow& window);

// The card tiles the board has created (those in and near its viewport), in
// card order.
std::vector<QQuickItem*> card_tiles(const MainWindow& window);

// `image` as a row picture: saved as a PNG file of its own in a folder that
// lives as long as the test program, the way the image caches hold pictures.
Picture picture_of(const QImage& image);

// Lets bindings, loaders and queued events settle.
void settle();

// Position of an item in window coordinates.
QPointF window_pos(QQuickItem* item);

}  // namespace mw::test
