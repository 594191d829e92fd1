#pragma once
// How a serial-numbered unit shows in the product detail and the lookup
// dialog: the colour of its state badge and the name of the card it sits on.
// Pure functions, UI thread by use.

#include <span>
#include <string>
#include <string_view>

#include "app/board/color.h"
#include "app/board/view_model.h"
#include "service/db/records.h"

namespace mw {

// The badge colour of a unit state (exact text); grey #555555 for any state
// without its own colour ("Packing", "Preparing", the empty text).
Rgb unit_state_color(std::string_view state);

// The recipient name of the first card whose `package_id` is the unit's card,
// for a unit in a state that puts it on a card ("Assigned" or a shipping or
// return state, but not "Processing" or "Returned"); empty otherwise, and
// when no card is that card.
std::string assigned_card_name(const SerialInstance& unit, std::span<const CardViewModel> cards);

}  // namespace mw
