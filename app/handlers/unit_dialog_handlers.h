#pragma once
// The handlers of the unit state dialog and the item delete dialog: filling
// the state dialog for a unit of the product detail, storing a confirmed unit
// state (releasing the unit from its card where asked) with its queued GitHub
// write-back, and removing one item of a stored card. UI thread only; no
// worker threads.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/catalog_poll.h"
#include "app/handlers/board_cells.h"

namespace mw {

// `on-product-change-unit-state` (product id, serial): fills and shows the
// unit state dialog.
std::function<void(const std::string&, const std::string&)> make_on_product_change_unit_state(Session& session);

// `state-modal-confirmed` (serial, new state, unassign): stores the state,
// queues the unit's issue edit and refreshes the counts, the detail's units
// and the board.
std::function<void(const std::string&, const std::string&, bool)> make_state_modal_confirmed(Session& session);

// `delete-modal-confirmed` (card index, item index): takes the item the
// dialog was opened for (`delete-modal-card-id`, `delete-modal-item-id`; the
// indices only without them) off the stored card, queues the card issue's
// edits and rebuilds the card's squares. A card or item gone from the board
// changes nothing and warns.
std::function<void(int, int)> make_delete_modal_confirmed(Session& session);

}  // namespace mw
