#pragma once
// The handlers of a card's links and messages: the store's customer, order
// and return pages, the card's GitHub issue, a Discord direct message, the
// e-mail address to the clipboard, and the partial-return warning. Each
// reads one field of the clicked card; a failure becomes a warning toast with
// the opener's own message. Nothing stored changes. The card is the one a
// tile names by its key (by the row index when it names none). UI thread
// only.

#include <functional>

#include "app/handlers/board_cells.h"
#include "app/window/weak_window.h"

namespace mw {

CardAction make_card_open_shopify_customer(Session& session);
CardAction make_card_open_shopify_order(Session& session);
// The order page followed by "/return": the store's return page. Raised by
// the start-return dialog with the row it found by the card's key.
std::function<void(int)> make_card_start_return(Session& session);
// Opens the issue page without waiting and reports nothing either way.
CardAction make_card_open_github_issue(Session& session);
CardAction make_card_open_discord_dm(Session& session);
// A copied address shows "Copied to clipboard" for 1.5 s.
CardAction make_card_copy_email(Session& session);
// Shows the warning for any row, whether or not it has a partial return.
CardAction make_card_view_warning(Session& session);

}  // namespace mw
