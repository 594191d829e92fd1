/*
 * Shows a toast by setting the window's toast properties, then hides it from a single-shot timer;
 * the warn functions send fixed texts down the same path.
 */
#include "app/window/toast.h"

#include <QTimer>

#include "app/window/main_window.h"

namespace mw {

void show_toast(const WeakWindow& window, std::string message, bool has_undo, bool is_warning) {
  show_toast_for(window, std::move(message), has_undo, is_warning, kToastDuration);
}

void show_toast_for(const WeakWindow& window, std::string message, bool has_undo, bool is_warning,
                    std::chrono::milliseconds duration) {
  // Null off the owning thread too, so a call from a worker shows nothing.
  MainWindow* w = window.upgrade();
  if (!w) return;
  w->set_toast_is_warning(is_warning);
  w->set_toast_message(message);
  w->set_toast_has_undo(has_undo);
  // Set last, so the message, colours and undo flag are already in place when the toast appears.
  w->set_toast_visible(true);
  // Parented to the window: it never fires for a window that is gone.
  QTimer::singleShot(duration, w, [window] {
    MainWindow* shown = window.upgrade();
    if (!shown) return;
    shown->set_toast_visible(false);
    shown->set_toast_has_undo(false);
  });
}

void warn_card_gone(const WeakWindow& window) {
  show_toast(window, "That card is no longer on the board. Nothing was changed.", false, true);
}

void warn_item_gone(const WeakWindow& window) {
  show_toast(window, "That item is no longer on the card. Nothing was changed.", false, true);
}

}  // namespace mw
