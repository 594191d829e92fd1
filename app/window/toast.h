#pragma once
// The toast at the foot of the window: a message, optionally with an undo
// button or in warning colours, shown for five seconds. UI thread only.

#include <chrono>
#include <string>

#include "app/window/weak_window.h"

namespace mw {

inline constexpr std::chrono::milliseconds kToastDuration{5000};

// Shows the toast and starts its own 5 s timer, which hides it (and its undo
// button) then. An earlier toast's timer is not stopped, so it may hide a
// later toast early. Nothing happens when the window is gone.
void show_toast(const WeakWindow& window, std::string message, bool has_undo, bool is_warning);
// The same with another duration (tests).
void show_toast_for(const WeakWindow& window, std::string message, bool has_undo, bool is_warning,
                    std::chrono::milliseconds duration);

// The warning shown when the card or item a dialog was opened for has left
// the board by the time the user confirms: nothing was changed.
void warn_card_gone(const WeakWindow& window);
void warn_item_gone(const WeakWindow& window);

}  // namespace mw
