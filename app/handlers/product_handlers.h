#pragma once
// The product detail's handlers: selecting the product or one of its units
// (issue link, and the board narrowed to the cards holding the unit),
// searching its units, opening its issue or store page, the archive request,
// and bringing the board's item-square images up to date after an image
// changed. UI thread only; no workers.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/handlers/board_cells.h"

namespace mw {

// The board again after a change: narrowed to the cards holding the unit the
// product detail singles out while it does, else the filtered board.
void redraw_keeping_unit(MainWindow& window, Session& session);

// `on-product-unit-selection-changed` (product id, serial; empty for the product).
std::function<void(const std::string&, const std::string&)> make_on_product_unit_selection_changed(Session& session);
// `detail-unit-search-changed` (text): refills the unit rows; a selected unit
// the search leaves out loses its selection and the board its narrowing.
std::function<void(const std::string&)> make_detail_unit_search_changed(Session& session);
// `on-product-sidecar-view-issue` (product id): the issue of the unit named by
// the breadcrumb, else the product's.
std::function<void(const std::string&)> make_on_product_sidecar_view_issue(Session& session);
// `on-product-sidecar-view-shopify` (product id).
std::function<void(const std::string&)> make_on_product_sidecar_view_shopify(Session& session);
// `on-product-sidecar-archive` (product id): only logged.
std::function<void(const std::string&)> make_on_product_sidecar_archive();
// `refresh-products`: the squares' images from the image cache, then the board.
std::function<void()> make_refresh_products(Session& session);

}  // namespace mw
