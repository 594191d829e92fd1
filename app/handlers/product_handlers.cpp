/*
 * Turns events of the product detail into store lookups, window changes and a redrawn or narrowed
 * board. The returned callbacks, apart from the archive request, capture the session by reference,
 * so it must outlive them. They read the worker context when called, so a store that appears or
 * changes later is picked up. The selected unit isn't kept here: the window's breadcrumb label
 * serves as its serial, together with the detail's product id. Narrowing to a unit runs from the
 * stored unit to its assigned card, then to board positions, while an ordinary redraw shows the
 * filtered board again.
 */
#include "app/handlers/product_handlers.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include <fmt/format.h>

#include "app/board/projection.h"
#include "app/board/shopify_links.h"
#include "app/dashboard/product_detail.h"
#include "app/dashboard/product_images.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/external_pages.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "integrations/http/endpoints.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/url_opener.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// No worker, a failed read and an unknown id all come back as nullopt, so callers can't tell them
// apart and simply fall back.
std::optional<Product> stored_product(const std::optional<WorkerContext>& context, std::string_view product_id) {
  if (!context) return std::nullopt;
  auto product = context->database->get_product(product_id);
  return product ? *product : std::nullopt;
}

// Same folding as for products: no worker, a failed read and an unknown serial all give nullopt.
std::optional<SerialInstance> stored_unit(const std::optional<WorkerContext>& context, std::string_view product_id,
                                          std::string_view serial) {
  if (!context) return std::nullopt;
  auto unit = context->database->get_product_unit(product_id, serial);
  return unit ? *unit : std::nullopt;
}

// Both the catalogue map and its lookups go through this key, so " Blue Mug " on a card meets
// "blue mug" in the catalogue. Changing the rule on one side only would leave squares without
// their pictures.
std::string product_key(std::string_view name) { return text::to_lower(text::trim(name)); }

// The board positions of the cards that hold the unit, its own card first.
std::vector<std::size_t> cards_holding_unit(const CardBoard& board, std::string_view product_id,
                                            std::string_view serial, std::optional<std::string_view> card_id) {
  std::vector<std::size_t> positions;
  // The filter works on models, while the window wants board positions, so a match is looked up
  // again by its package id. The filter's order is kept, and a card the board can't find is
  // dropped.
  for (const CardViewModel& model : filter_detail_units(board.models(), product_id, serial, card_id)) {
    if (const auto i = board.find(model.package_id)) positions.push_back(*i);
  }
  return positions;
}

// Takes the catalogue's current pictures onto the cards' items of known
// products, so their squares show the images cached since.
void refresh_item_pictures(CardBoard& board, const std::map<std::string, std::string, std::less<>>& image_by_name) {
  // Gives end() both for an item without a product and for a name the catalogue lacks, so one
  // comparison covers the two.
  const auto known = [&](const ItemFacts& facts) {
    if (!facts.product) return image_by_name.end();
    return image_by_name.find(product_key(facts.product->name));
  };
  board.edit_if(
      [&](const CardViewModel& card) {
        return std::ranges::any_of(card.item_facts,
                                   [&](const ItemFacts& facts) { return known(facts) != image_by_name.end(); });
      },
      [&,
       pictured = std::unordered_map<const Product*, std::shared_ptr<const Product>>()](CardViewModel& card) mutable {
        for (ItemFacts& facts : card.item_facts) {
          const auto found = known(facts);
          // An unset image_url differs from the empty text the map holds for a product without a
          // picture, so such a product is replaced once by a copy with an empty one. After that
          // the two compare equal and the item is skipped.
          if (found == image_by_name.end() || facts.product->image_url == found->second) continue;
          // The cards that shared the product share its pictured copy.
          std::shared_ptr<const Product>& copy = pictured[facts.product.get()];
          if (!copy) {
            // The product is shared and const, so the picture is changed on a copy and other
            // holders of the old one see no change. Three items sharing one product lead to one
            // copy: the first makes it, and the other two find it under the old pointer.
            Product changed = *facts.product;
            changed.image_url = found->second;
            copy = std::make_shared<const Product>(std::move(changed));
          }
          facts.product = copy;
        }
      });
}

// The board narrowed to the cards that hold the unit, its own card first.
void show_unit_cards(MainWindow& window, const Session& session, const std::optional<SerialInstance>& unit,
                     std::string_view product_id, std::string_view serial) {
  // A view into the unit's own text: the unit has to stay alive until the cards are shown.
  std::optional<std::string_view> card_id;
  if (unit && unit->assigned_card_id) card_id = *unit->assigned_card_id;
  show_board_cards(window, session.board.cards, cards_holding_unit(session.board.cards, product_id, serial, card_id));
}

}  // namespace

std::function<void(const std::string&, const std::string&)> make_on_product_unit_selection_changed(Session& session) {
  return [&session](const std::string& product_id, const std::string& serial) {
    const std::optional<WorkerContext> context = session.connection.worker();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    // An empty serial means the product itself is selected, so its issue is linked, or the link is
    // emptied if it has none, and the board loses its narrowing. When the product can't be read
    // the link stays as it was, but the board is still redrawn.
    if (serial.empty()) {
      if (auto product = stored_product(context, product_id))
        window->set_detail_issue_url(product->github_issue_number ? product_issue_page(*product->github_issue_number)
                                                                  : std::string());
      session.board.redraw();
      return;
    }
    const std::optional<SerialInstance> unit = stored_unit(context, product_id, serial);
    if (unit && unit->github_issue_number) {
      window->set_detail_issue_url(product_issue_page(*unit->github_issue_number));
    } else if (auto product = stored_product(context, product_id)) {
      // A unit without an issue links its product's, never an earlier unit's.
      window->set_detail_issue_url(product->github_issue_number ? product_issue_page(*product->github_issue_number)
                                                                : std::string());
    }
    // Also reached when the unit wasn't found: the board is still narrowed by product id and
    // serial, just without an assigned card to put first.
    show_unit_cards(*window, session, unit, product_id, serial);
  };
}

void redraw_keeping_unit(MainWindow& window, Session& session) {
  const std::string serial = window.get_breadcrumb_label();
  const std::string product_id = window.get_detail_product_id();
  // A breadcrumb label counts as a unit's serial only while the product detail is open on a
  // product. If any of the three is missing, the normal filtered board is drawn.
  if (serial.empty() || product_id.empty() || !window.get_product_detail_visible()) {
    session.board.redraw();
    return;
  }
  // The unit is read again, so a card assigned since the last draw is taken into account.
  show_unit_cards(window, session, stored_unit(session.connection.worker(), product_id, serial), product_id, serial);
}

std::function<void(const std::string&)> make_detail_unit_search_changed(Session& session) {
  return [&session](const std::string& search) {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.connection.worker();
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    // Kept in the window, so the detail shown again (or its units listed
    // again) keeps the search.
    window->set_detail_unit_search(search);
    const std::string product_id = window->get_detail_product_id();
    // The search text is already kept at this point, so without a store or an open product only
    // the refill of the rows is skipped.
    if (!context || product_id.empty()) return;
    // The board stays narrowed to a unit's cards only while that unit is
    // selected.
    if (show_detail_units(*window, *context->database, product_id, session.board.cards.models()))
      session.board.redraw();
  };
}

std::function<void(const std::string&)> make_on_product_sidecar_view_issue(Session& session) {
  return [&session](const std::string& product_id) {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.connection.worker();
    if (!context) return;
    const MainWindow* window = window_handle.upgrade();
    // With the window gone the label is empty, and the product's issue is used.
    const std::string breadcrumb = window ? window->get_breadcrumb_label() : std::string();
    std::optional<std::int64_t> issue;
    if (!breadcrumb.empty()) {
      if (auto unit = stored_unit(context, product_id, breadcrumb)) issue = unit->github_issue_number;
    }
    // Reached with no unit selected, with an unknown unit, and with a unit that has no issue. For
    // example, a unit without one under a product with issue 42 opens issue 42. If the product has
    // none either, nothing opens and no toast appears.
    if (!issue) {
      if (auto product = stored_product(context, product_id)) issue = product->github_issue_number;
    }
    if (!issue) return;
    if (auto opened = open_github_page(product_issue_page(*issue)); !opened)
      show_toast(window_handle, opened.error(), /*has_undo=*/false, /*is_warning=*/true);
  };
}

std::function<void(const std::string&)> make_on_product_sidecar_view_shopify(Session& session) {
  return [&session](const std::string& product_id) {
    const std::optional<WorkerContext> context = session.connection.worker();
    auto product = stored_product(context, product_id);
    if (!product || !product->shopify_product_url) return;
    // The address is typed by the user: only a page of the store's admin opens.
    const std::string slug =
        session.connection.config() ? session.connection.config()->shopify_store_slug : std::string();
    // The slug becomes part of a host name, so it's used only if it is a single DNS label: "acme"
    // allows "acme.myshopify.com" beside the admin host. Otherwise the admin host fills both
    // places in the list, and no other host is accepted.
    const std::string store_host =
        http::is_dns_label(slug) ? fmt::format("{}.myshopify.com", slug) : std::string(kShopifyAdminHost);
    if (auto opened =
            open_stored_page(*product->shopify_product_url, {kShopifyAdminHost, store_host}, kShopifyUrlFailure);
        !opened)
      show_toast(session.window, opened.error(), /*has_undo=*/false, /*is_warning=*/true);
  };
}

std::function<void(const std::string&)> make_on_product_sidecar_archive() {
  return [](const std::string& product_id) {
    logf("[product] Archive requested for product_id={} (not yet implemented)", product_id);
  };
}

std::function<void()> make_refresh_products(Session& session) {
  return [&session] {
    const std::optional<WorkerContext> context = session.connection.worker();
    if (context) {
      std::map<std::string, std::string, std::less<>> image_by_name;
      // A failed read counts as an empty catalogue, which changes no pictures. If two products
      // share a key, the one listed later wins. A missing image is stored as empty text, so a
      // picture removed from the catalogue also leaves the squares.
      for (const Product& product : context->database->list_products().value_or(std::vector<Product>{}))
        image_by_name.insert_or_assign(product_key(product.name), product.image_url.value_or(""));
      refresh_item_pictures(session.board.cards, image_by_name);
    }
    // Runs without a store too, so the request always ends in a redraw.
    session.board.redraw();
  };
}

}  // namespace mw
