#pragma once
// The bridge's window geometry and click, on our own window only: the
// geometry is that of the main window's client area, and a click becomes a
// synthesized left-button press and release queued to that window, so it
// reaches the window as ordinary mouse input after the answer has gone.
// Coordinates are the window's own logical pixels. UI thread only.

#include <cstdint>

#include "snagrove/bridge_handler.h"

namespace mw {

class MainWindow;

// {"height","name":"window","width","x":0,"y":0}; without a native window the
// same with null sizes and a note.
nlohmann::json read_window_geometry(const MainWindow& window);

// Queues the press and the release at (x, y) of the client area. Fails when
// the window has no native window, or when the point lies outside it.
snagrove::BridgeResult click_window(const MainWindow& window, std::int32_t x, std::int32_t y);

}  // namespace mw
