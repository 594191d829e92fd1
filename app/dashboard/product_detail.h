#pragma once
// The product detail panel: a catalogue product's name, picture, links and
// units written into the window, and the board narrowed to the cards that
// hold a chosen unit. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/board/view_model.h"

namespace mw {

class MainWindow;
class SqliteRepository;

// The issue page of an issue of the program's repository: the one form the
// detail's issue link shows, for a product and for a unit alike.
std::string product_issue_page(std::int64_t issue_number);

// Fills the detail properties and `detail-units` for the first product whose
// trimmed name equals the trimmed text ignoring ASCII letter case; each
// unit's card name comes from `cards`. The unit search stays while the same
// product is shown again and is emptied for another. False, with the panel untouched, when
// the catalogue cannot be read or has no such product; a failed unit read
// shows no units.
bool load_product_detail(MainWindow& window, SqliteRepository& repository, std::span<const CardViewModel> cards,
                         std::string_view product_name);

// The product's units (ordered by serial) as detail rows, each with the name
// of its card among `cards`; a failed read gives no rows.
std::vector<DetailUnit> detail_unit_rows(SqliteRepository& repository, std::string_view product_id,
                                         std::span<const CardViewModel> cards);
// Writes `detail-units` and keeps the selection on the selected unit (the
// serial in `breadcrumb-label`): its index among the new rows, or, when it
// is no longer listed, no selection and no breadcrumb. True when a selected
// unit was dropped so: the board, narrowed to its cards, is the caller's to
// redraw.
bool set_detail_unit_rows(MainWindow& window, std::vector<DetailUnit> units);
// Sets `detail-units` to the units of the product, ordered by serial, each
// with the card name that `cards` give it: those whose serial contains the
// unit search (`detail-unit-search`) ignoring letter case, every unit while
// it is empty; a failed read shows no units. Returns `set_detail_unit_rows`'s
// answer.
bool show_detail_units(MainWindow& window, SqliteRepository& repository, std::string_view product_id,
                       std::span<const CardViewModel> cards);

// The cards holding the unit `serial` of the product `product` (or, without
// a serial, the product), matched on whole lower-cased texts of their
// references (a unit by product id and serial: another product's unit with
// the same serial is not it) and product names, in input order. With a preferred card, that card (by
// package or recipient id) comes first and each group is ordered by
// recipient id.
std::vector<CardViewModel> filter_detail_units(std::span<const CardViewModel> cards, std::string_view product,
                                               std::optional<std::string_view> serial,
                                               std::optional<std::string_view> preferred_card_id);

}  // namespace mw
