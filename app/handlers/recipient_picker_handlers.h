#pragma once
// The recipient picker of an unassigned card: opening it, filtering its rows,
// choosing a recipient and creating one. A choice relabels the card's rows
// on the board at once (never in the store) and then, on a one-shot worker,
// records the card's Shopify customer on the recipient's project item and
// asks the sync for a cycle, which files the order under the recipient. The
// handlers run on the UI thread; workers post only their warning toast.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/handlers/board_cells.h"
#include "app/session/picker_rows.h"
#include "app/sync/sync_cycle.h"

namespace mw {

// `pick-recipient-clicked`: opens the picker for the board row at the index,
// recording its card's key (`picker-card-id`), listing the recipients of the
// session's current client (`picker_rows`; listed again when a sync result
// or a new client lands while the picker is open). The two choices below act
// on that card wherever the board has moved it; a card gone from the board
// changes nothing and warns.
CardAction make_pick_recipient_clicked(Session& session);
// `recipient-search-changed`: refilters the picker's rows and keeps the
// query for rows written later.
std::function<void(const std::string&)> make_recipient_search_changed(Session& session);
// `assign-recipient`: relabels the card with the chosen recipient, then sets
// that recipient's "Shopify Profile URL" to the card's customer page.
std::function<void(int, const std::string&)> make_assign_recipient(Session& session);
// `create-recipient`: relabels the card with the typed name, then creates the
// recipient's project item and sets its "Shopify Profile URL".
std::function<void(int, const std::string&)> make_create_recipient(Session& session);

}  // namespace mw
