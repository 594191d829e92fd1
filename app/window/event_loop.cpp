/*
 * Connects the UI-loop hooks to Qt: tasks are queued on the application object, and the UI thread
 * is the one that object lives on.
 */
#include "app/window/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <functional>
#include <utility>

#include "app/core/ui_thread.h"

namespace mw {
namespace {

bool post_to_qt_loop(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Queued even when posted from the UI thread, so a task never runs inside the call that posts
  // it.
  return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

bool on_qt_loop_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace

void install_qt_event_loop() { install_ui_loop(UiLoop{.post = &post_to_qt_loop, .on_ui_thread = &on_qt_loop_thread}); }

}  // namespace mw
