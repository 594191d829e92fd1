/*
 * Carries the flusher's pending-edit count over to the UI thread and upgrades the weak window only
 * there.
 */
#include "app/session/sync_results.h"

#include "app/core/ui_thread.h"
#include "app/window/main_window.h"

namespace mw {

actions::PendingCountCallback make_on_pending_count(WeakWindow window) {
  return [window](std::int32_t count) {
    post_to_ui([window, count] {
      if (MainWindow* w = window.upgrade()) w->set_pending_edit_count(count);
    });
  };
}

}  // namespace mw
