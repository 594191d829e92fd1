#pragma once
// The handlers of a card's item squares: arming the remove confirmation,
// clearing every item once confirmed, removing one square (and its product
// reference from the stored card, with the card issue's edits queued), and a
// click on a square, which opens the unit state dialog for a unit on this
// card and the delete confirmation otherwise. Rows of one card key (the
// row's `recipient_name`) change together. UI thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/service_client.h"
#include "app/dashboard/catalog_poll.h"
#include "app/handlers/board_cells.h"

namespace mw {

// The product lookup's catalogue; emptied here so the lookup reloads it.
using LookupCatalogue = std::vector<CatalogueEntry>;

// `card-remove-item`: flips the card's remove confirmation.
std::function<void(int)> make_card_remove_item(Session& session);

// `card-confirm-remove-item`: clears the card's items in the window only and
// removes its active item through the client; the stored card keeps its
// product references.
std::function<void(int)> make_card_confirm_remove_item(Session& session);

// `card-remove-single-item` (row, square): removes the square from the rows
// of its card and, with a configuration, its own product reference (by its
// serial, else by product id or name) from the stored card; a card with an
// issue gets its body and title edits queued.
std::function<void(int, int)> make_card_remove_single_item(Session& session);

// `card-item-clicked` (row, item id, card key): looks up the unit of the
// card's square with the item id (its product's unit with its serial; else
// the item id as a serial) and fills one of the two unit dialogs for the card
// with the key (by the row when the key is empty). Does nothing without a
// configuration.
std::function<void(int, const std::string&, const std::string&)> make_card_item_clicked(Session& session);

}  // namespace mw
