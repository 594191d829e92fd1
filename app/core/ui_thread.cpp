#include "app/core/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>

namespace mw {
namespace {
std::atomic<bool> g_loop_ended{false};
}

bool post_to_ui(std::function<void()> task) {
  if (g_loop_ended.load(std::memory_order_relaxed)) return false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  return QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void mark_event_loop_ended() { g_loop_ended.store(true, std::memory_order_relaxed); }

bool on_ui_thread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

}  // namespace mw
