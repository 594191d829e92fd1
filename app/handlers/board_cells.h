#pragma once
// What the board handlers share: the session (window handle, connection,
// board), and the helpers every board handler uses. UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/session/session.h"

namespace mw {

class MainWindow;

// The card a dialog was opened for, or a card tile raised an action for,
// found again when the action runs: the board's card whose key is `key`,
// wherever the board has sorted it since, or, when no key was recorded (the
// bridge gives none), the card whose row is at `index` of `cards` (the row
// names it by its key; nothing else is read from it). A card that has left
// the board gives none and a warning toast, so the action changes nothing
// rather than another card; so does an index where `cards` has no row, but
// without a toast. Valid until the board next changes.
const CardViewModel* chosen_card(const MainWindow& window, const Session& session, std::string_view key, int index);

// The item squares the card's row shows, in their order.
std::vector<ItemSquare> item_squares_of(const CardViewModel& card);

// A handler of an action raised from a card tile: the card's row index when
// raised and its key (empty from the bridge).
using CardAction = std::function<void(int index, const std::string& card_key)>;

}  // namespace mw
