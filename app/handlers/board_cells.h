#pragma once
// What the board handlers share: the session (window handle, dashboard state,
// every card of the board unfiltered, the client in use), and the helpers
// every board handler uses. UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/board/rows.h"
#include "app/session/session.h"

namespace mw {

class MainWindow;

// The row at `index` of the window's (filtered) `cards` model, when there is one.
std::optional<CardData> card_row(const MainWindow& window, int index);

// The card a dialog was opened for, or a card tile raised an action for,
// found again when the action runs: the first board row whose key is `key`,
// wherever the board has sorted it since, or, when no key was recorded (the
// bridge gives none), the row at `index` of `cards`. A card that has left
// the board gives none and a warning toast, so the action changes nothing
// rather than another card.
std::optional<CardData> chosen_card(const MainWindow& window, const Session& session, std::string_view key, int index);

// A handler of an action raised from a card tile: the card's row index when
// raised and its key (empty from the bridge).
using CardAction = std::function<void(int index, const std::string& card_key)>;

// Recomputes the board from the session's rows and dashboard state.
void redraw_board(MainWindow& window, const Session& session);

}  // namespace mw
