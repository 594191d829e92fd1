#pragma once
// Bringing another program's window to the front.

#include <string_view>

namespace mw::platform {

// Asks the X11 window manager to activate the first viewable window it
// manages whose title contains `title` (case-sensitive), in the order of its
// client list: the EWMH `_NET_ACTIVE_WINDOW` request, which also restores a
// minimised window. False when no such window was found: no X display, a
// window manager without a client list (Wayland without Xwayland included),
// or no matching title. The window manager may still refuse the request.
bool focus_window_titled(std::string_view title);

}  // namespace mw::platform
