#pragma once
// The handlers of the status chip bar and of the refresh buttons (a card's,
// and refresh-all in the header). A refresh request only raises the sync's
// flag, so each handler finishes its whole sequence in one call; the board's
// contents change when the sync posts its results. UI thread only.

#include <functional>
#include <memory>

#include "app/core/service_client.h"
#include "app/handlers/board_cells.h"

namespace mw {

// `chip-toggled`: chips 0–6 toggle a shipment status, 7 shows or hides
// archived cards, later chips toggle "Unassigned" or a purpose by their label.
std::function<void(int)> make_chip_toggled(Session& session);

// `card-refresh`: asks for the card's refresh; its rows show the outcome
// (the error stays in the dashboard state), and its archive rule runs again.
CardAction make_card_refresh(Session& session);
// `refresh-all-clicked`: asks for a refresh of everything and re-evaluates
// every card's archive rule; a failure shows a warning toast.
std::function<void()> make_refresh_all_clicked(Session& session);

}  // namespace mw
