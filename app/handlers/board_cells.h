#pragma once
// What the board handlers share: the session (window handle, dashboard state,
// every board row unfiltered, the client in use), and the two helpers every
// board handler uses. UI thread only.

#include <optional>

#include "app/session/session.h"
#include "app/window/rows.h"

namespace mw {

class MainWindow;

// The row at `index` of the window's (filtered) `cards` model, when there is one.
std::optional<CardData> card_row(const MainWindow& window, int index);

// Recomputes the board from the session's rows and dashboard state.
void redraw_board(MainWindow& window, const Session& session);

}  // namespace mw
