/*
 * Fills the product lookup dialog with a row per catalogue product, narrows the rows to a search
 * text and closes the dialog. Opening records the card's index, name and id in the window and
 * loads the catalogue into the session; searching works on that catalogue and that id, so it
 * relies on opening having run first. Both read the card's product references from the store each
 * time and build their rows the same way.
 */
#include "app/handlers/lookup_handlers.h"

#include <algorithm>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>

#include "app/actions/assignment.h"
#include "app/board/card_rows.h"
#include "app/board/unit_display.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/window/main_window.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The product references of the stored card; empty without a store, a card
// or readable references.
std::vector<ProductRef> card_refs(const std::optional<WorkerContext>& worker, std::string_view card_id) {
  if (!worker) return {};
  auto card = worker->database->get_card(card_id);
  if (!card || !*card) return {};
  return product_refs_from_json((**card).product_refs_json);
}

// The state alone decides whether a unit can be picked: an assignable one is available, selectable
// and names no card, while for any other the card it sits on is looked up. Being on the dialog's
// card takes both product and serial, so an equal serial of another product does not count.
LookupUnit unit_row(const SerialInstance& unit, const std::vector<ProductRef>& refs,
                    std::span<const CardViewModel> cards, bool matches_query) {
  const bool assignable = actions::is_assignable_state(unit.state);
  return LookupUnit{
      .assigned_card_name = assignable ? std::string{} : assigned_card_name(unit, cards),
      .available = assignable,
      .is_on_card = std::ranges::any_of(
          refs,
          [&](const ProductRef& ref) { return ref.product_id == unit.product_id && ref.serial_id == unit.serial_id; }),
      .matches_query = matches_query,
      .product_id = unit.product_id,
      .selectable = assignable,
      .serial_id = unit.serial_id,
      .state = unit.state,
      .state_color = argb_of(unit_state_color(unit.state)),
  };
}

// One product's row; without a query every unit matches and the matching
// count is 0.
LookupProduct product_row(const CatalogueEntry& entry, const std::vector<ProductRef>& refs,
                          std::span<const CardViewModel> cards, const std::string* query, int matching_units) {
  // The product itself is on the card only through a ref without a serial. A ref to one of its
  // units marks that unit's row instead.
  LookupProduct product{
      .assigned_count = 0,
      .available_count = 0,
      .enabled = true,
      .is_on_card = std::ranges::any_of(
          refs, [&](const ProductRef& ref) { return ref.product_id == entry.product.product_id && !ref.serial_id; }),
      .matching_unit_count = matching_units,
      .name = entry.product.name,
      .needs_serial = true,
      .product_id = entry.product.product_id,
      .units = {},
  };
  product.units.reserve(entry.units.size());
  // Two passes put the assignable units first and keep the catalogue's order within each group.
  // With A taken and B and C assignable, the rows are B, C, A, with 2 available and 1 assigned. A
  // unit that misses the query is still listed and counted, only with matches_query false.
  for (const bool assignable : {true, false}) {
    for (const SerialInstance& unit : entry.units) {
      if (actions::is_assignable_state(unit.state) != assignable) continue;
      product.units.push_back(unit_row(unit, refs, cards, !query || name_matches_query(unit.serial_id, *query)));
      ++(assignable ? product.available_count : product.assigned_count);
    }
  }
  return product;
}

void show_results(MainWindow& window, std::vector<LookupProduct> results) {
  // The height is taken before the move below, while the vector still has its size.
  window.set_lookup_results_height(lookup_results_height(results.size()));
  window.set_lookup_results(std::move(results));
}

}  // namespace

CardAction make_card_add_item(Session& session) {
  return [&session](int index, const std::string& card_key) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    LookupCatalogue& catalogue = session.board.lookup_catalogue;
    auto window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, card_key, index);
    if (!card) return;
    const std::string card_id = card->package_id;
    window->set_lookup_card_index(index);
    window->set_lookup_card_name(card->recipient_name);
    // The search and the handlers that put something on the card find it through this id, so it
    // must be set before the dialog opens.
    window->set_lookup_card_id(card_id);
    window->set_lookup_search_text("");
    window->set_lookup_create_product_open(false);

    // Assigned through the reference into the session, so later searches reuse these products and
    // units without loading them again.
    catalogue = load_lookup_catalogue(worker ? worker->database.get() : nullptr);
    const std::vector<ProductRef> refs = card_refs(worker, card_id);
    std::vector<LookupProduct> results;
    results.reserve(catalogue.size());
    for (const CatalogueEntry& entry : catalogue)
      results.push_back(product_row(entry, refs, session.board.cards.models(), nullptr, 0));
    show_results(*window, std::move(results));
    window->set_lookup_modal_open(true);
    window->focus_lookup_search();
  };
}

std::function<void(const std::string&)> make_lookup_search_changed(Session& session) {
  return [&session](const std::string& query) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    LookupCatalogue& catalogue = session.board.lookup_catalogue;
    auto window = session.window.upgrade();
    if (!window) return;
    const std::vector<ProductRef> refs = card_refs(worker, window->get_lookup_card_id());
    std::vector<LookupProduct> results;
    std::vector<std::string> serials;
    for (const CatalogueEntry& entry : catalogue) {
      // The buffer is shared by all products; without the clear, one product would match on the
      // serials of those before it.
      serials.clear();
      for (const SerialInstance& unit : entry.units) serials.push_back(unit.serial_id);
      const ProductQueryMatch match = product_matches_query(entry.product.name, serials, query);
      // A product that does not match is dropped whole, while one that does keeps all its units.
      if (!match.matches) continue;
      results.push_back(product_row(entry, refs, session.board.cards.models(), &query, match.matching_serials));
    }
    show_results(*window, std::move(results));
  };
}

std::function<void()> make_lookup_close(Session& session) {
  return [&session] {
    const WeakWindow& window = session.window;
    auto shown = window.upgrade();
    if (!shown) return;
    reset_lookup_dialog(*shown);
    shown->set_lookup_modal_open(false);
    session.board.invalidate_lookup();
  };
}

}  // namespace mw
