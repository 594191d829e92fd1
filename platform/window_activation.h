#pragma once
// Bringing another program's window to the front.

#include <string_view>

namespace mw::platform {

// Asks for the first visible top-level window whose title contains `title`
// (case-sensitive) to be restored and raised. On Linux this does nothing:
// Wayland compositors, and X11 window managers with focus-stealing prevention,
// refuse to raise another program's window on request, and the program that
// handles a link raises its own window when it shows the link.
void focus_window_titled(std::string_view title);

}  // namespace mw::platform
