#pragma once
// The handlers of the product lookup dialog: opening it on a card with the
// catalogue's rows, searching them, closing it, and putting a unit or a
// product (an existing or a newly created one) on the card, or creating a
// unit. They run on the UI thread; GitHub issues and Shopify images are
// reached from detached worker threads or through the pending-edit queue.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/service_client.h"
#include "app/dashboard/catalog_poll.h"
#include "app/handlers/board_cells.h"

namespace mw {

using LookupCatalogue = std::vector<CatalogueEntry>;

// `card-add-item`: opens the dialog on the card at the row index with every
// product of the store and its units.
CardAction make_card_add_item(Session& session);
// `lookup-search-changed`: rebuilds the rows for the query from the catalogue.
std::function<void(const std::string&)> make_lookup_search_changed(Session& session);
// `lookup-close`.
std::function<void()> make_lookup_close(Session& session);

// `lookup-unit-selected` (serial, product id, unused): puts an assignable
// unit on the dialog's card; a unit that needs a move is only logged.
std::function<void(const std::string&, const std::string&, const std::string&)> make_lookup_unit_selected(
    Session& session);
// `lookup-unit-force-reassign` (serial, product id, unused): moves the unit
// to the dialog's card whatever its state, off the card it sat on. Both
// handlers act on the card the dialog was opened for (`lookup-card-id`) and
// queue the issue edits of every card they change.
std::function<void(const std::string&, const std::string&, const std::string&)> make_lookup_unit_force_reassign(
    Session& session);

// `lookup-product-selected` (row index, product id, name, serial): puts the
// product itself on the card.
std::function<void(int, const std::string&, const std::string&, const std::string&)> make_lookup_product_selected(
    Session& session);
// `lookup-create-product` (row index, name, Shopify URL): stores a new
// product, puts it on the card, and creates its issue and fetches its image
// in the background.
std::function<void(int, const std::string&, const std::string&)> make_lookup_create_product(Session& session);

// `lookup-create-unit` (product id, serial): stores a new "Available" unit,
// marks the catalogue dirty for the catalogue timer, and creates the unit's
// sub-issue in the background.
std::function<void(const std::string&, const std::string&)> make_lookup_create_unit(Session& session);

}  // namespace mw
