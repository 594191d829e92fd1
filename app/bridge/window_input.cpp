#include "app/bridge/window_input.h"

#include <fmt/format.h>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QQuickWindow>

#include "app/window/main_window.h"
#include "snagrove/snapshot_json.h"

namespace mw {

namespace {

// Queues one mouse event to `target`, made only when it is delivered: a mouse
// event takes the pointer's state when it is made, so a release made before
// its press was delivered would spoil the press.
void queue_mouse_event(QQuickWindow* target, QEvent::Type type, QPointF local, QPointF global,
                       Qt::MouseButtons buttons) {
  QMetaObject::invokeMethod(
      target,
      [=] {
        QMouseEvent event(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
      },
      Qt::QueuedConnection);
}

}  // namespace

nlohmann::json read_window_geometry(const MainWindow& window) {
  const QQuickWindow* native = window.quick_window();
  if (!native) return snagrove::window_geometry_unknown_answer("FindWindow returned null; app may not be focused");
  return snagrove::window_geometry_answer(native->width(), native->height());
}

snagrove::BridgeResult click_window(const MainWindow& window, std::int32_t x, std::int32_t y) {
  QQuickWindow* native = window.quick_window();
  if (!native) return std::unexpected(std::string("FindWindow failed: Merrowin window not found"));
  // A click never leaves our own window: a point outside the client area
  // would land on whatever lies there on the screen.
  if (x >= native->width() || y >= native->height()) {
    return std::unexpected(fmt::format("Click point ({}, {}) lies outside the Merrowin window ({}x{})", x, y,
                                       native->width(), native->height()));
  }
  const QPoint local(x, y);
  const QPoint global = native->mapToGlobal(local);
  queue_mouse_event(native, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
  queue_mouse_event(native, QEvent::MouseButtonRelease, local, global, Qt::NoButton);
  return snagrove::click_answer(x, y, global.x(), global.y());
}

}  // namespace mw
