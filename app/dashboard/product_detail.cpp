/*
 * Fills the window's product detail view and picks the cards that hold a product or unit.
 * load_product_detail finds the product by name, sets its fields and hands over to
 * show_detail_units, which builds the unit rows, narrows them by the search text and passes them
 * to set_detail_unit_rows to carry the selection over. The selected unit is remembered by its
 * serial in the breadcrumb label, since row indexes change with each rebuild.
 */
#include "app/dashboard/product_detail.h"

#include <fmt/format.h>
#include <algorithm>

#include "app/board/card_rows.h"
#include "app/board/unit_display.h"
#include "app/dashboard/product_images.h"
#include "app/window/main_window.h"
#include "platform/text.h"
#include "platform/unicode_case.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// Does a card hold the lower-cased `serial` of the lower-cased `product`, or
// (without a serial) the product, as a reference or a name? A unit is its
// product's serial: another product's reference with the same serial is not
// it.
bool holds(const CardViewModel& card, const std::string& product, const std::optional<std::string>& serial) {
  const bool by_ref = std::ranges::any_of(card.product_refs, [&](const BoardProductRef& ref) {
    if (text::to_lower_full(ref.product_id()) != product) return false;
    // Without a serial any reference to the product is enough, including one that names a unit.
    return !serial || (ref.serial_id && text::to_lower_full(*ref.serial_id) == *serial);
  });
  // Names have no separate serial, so when a unit is wanted a name must equal the serial itself;
  // the product's name alone does not count.
  const std::string& wanted = serial ? *serial : product;
  return by_ref || std::ranges::any_of(card.product_names,
                                       [&](const std::string& name) { return text::to_lower_full(name) == wanted; });
}

}  // namespace

std::string product_issue_page(std::int64_t issue_number) { return fmt::format("{}{}", kCardIssuesUrl, issue_number); }

bool load_product_detail(MainWindow& window, SqliteRepository& repository, std::span<const CardViewModel> cards,
                         std::string_view product_name) {
  const auto products = repository.list_products();
  // Both failure exits come before the first setter, so on false the window still shows what it
  // had.
  if (!products) return false;
  const std::string_view wanted = text::trim(product_name);
  // Surrounding spaces and ASCII case are ignored. Of several products with the same name the
  // first one listed is taken.
  const auto product = std::ranges::find_if(
      *products, [&](const Product& p) { return text::equals_ignore_ascii_case(text::trim(p.name), wanted); });
  if (product == products->end()) return false;

  // Compared before the new id is stored below. Reloading the same product keeps the search text,
  // while another product starts with an empty one.
  if (window.get_detail_product_id() != product->product_id) window.set_detail_unit_search("");
  window.set_detail_product_name(product->name);
  window.set_detail_product_id(product->product_id);
  // Missing values are written as an empty picture or text from here on, so nothing of the
  // previous product remains in view.
  std::optional<QImage> image = cached_product_image(product->product_id, product->image_url.value_or(""));
  window.set_detail_has_image(image.has_value());
  window.set_detail_image(image.value_or(QImage()));
  window.set_detail_shopify_url(product->shopify_product_url.value_or(""));
  window.set_detail_issue_url(product->github_issue_number ? product_issue_page(*product->github_issue_number)
                                                           : std::string());

  // Comes after the search reset above, because the rows are filtered by the text the window holds
  // at this moment.
  show_detail_units(window, repository, product->product_id, cards);
  return true;
}

std::vector<DetailUnit> detail_unit_rows(SqliteRepository& repository, std::string_view product_id,
                                         std::span<const CardViewModel> cards) {
  std::vector<DetailUnit> units;
  // A failed read gives an empty list, so the view shows no units.
  for (const SerialInstance& unit :
       repository.serials_for_product(product_id).value_or(std::vector<SerialInstance>{})) {
    units.push_back(DetailUnit{.assigned_card_name = assigned_card_name(unit, cards),
                               .serial_id = unit.serial_id,
                               .state = unit.state,
                               .state_color = argb_of(unit_state_color(unit.state))});
  }
  return units;
}

bool set_detail_unit_rows(MainWindow& window, std::vector<DetailUnit> units) {
  const std::string selected = window.get_breadcrumb_label();
  const auto found = std::ranges::find(units, selected, &DetailUnit::serial_id);
  // Worked out before the rows are moved into the window, because found points into units. With
  // rows "SN-1" and "SN-2" and "SN-2" selected the index is 1.
  const int index = selected.empty() || found == units.end() ? -1 : static_cast<int>(found - units.begin());
  window.set_detail_units(std::move(units));
  window.set_detail_selected_unit_index(index);
  // The label must not go on naming a unit that has no row.
  if (index < 0) window.set_breadcrumb_label("");
  // True tells the caller that a selection existed and was lost; having had none gives false.
  return index < 0 && !selected.empty();
}

bool show_detail_units(MainWindow& window, SqliteRepository& repository, std::string_view product_id,
                       std::span<const CardViewModel> cards) {
  std::vector<DetailUnit> units = detail_unit_rows(repository, product_id, cards);
  // An empty search keeps all rows. A search that hides the selected unit also drops the selection
  // in the next step.
  if (const std::string needle = text::to_lower(window.get_detail_unit_search()); !needle.empty())
    std::erase_if(units, [&](const DetailUnit& unit) { return !text::to_lower(unit.serial_id).contains(needle); });
  return set_detail_unit_rows(window, std::move(units));
}

std::vector<CardViewModel> filter_detail_units(std::span<const CardViewModel> cards, std::string_view product,
                                               std::optional<std::string_view> serial,
                                               std::optional<std::string_view> preferred_card_id) {
  // Lower-cased once here, because holds compares against texts that are already lower-cased.
  const std::string wanted_product = text::to_lower_full(product);
  const std::optional<std::string> wanted_serial = serial ? std::optional(text::to_lower_full(*serial)) : std::nullopt;
  std::vector<CardViewModel> kept;
  for (const CardViewModel& card : cards) {
    if (holds(card, wanted_product, wanted_serial)) kept.push_back(card);
  }
  // Without a preferred card the matches keep the order of the input.
  if (preferred_card_id) {
    const auto preferred = [&](const CardViewModel& card) {
      // The id may name either the card or its recipient, so several cards can be preferred at
      // once.
      return card.package_id == *preferred_card_id || card.recipient_id() == *preferred_card_id;
    };
    // Preferred cards come first, and within both groups the recipient id decides in byte order:
    // recipients b, a, c with c preferred become c, a, b. The stable sort keeps cards of one
    // recipient in their input order.
    std::ranges::stable_sort(kept, [&](const CardViewModel& a, const CardViewModel& b) {
      const bool pa = preferred(a), pb = preferred(b);
      if (pa != pb) return pa;
      return text::byte_less(a.recipient_id(), b.recipient_id());
    });
  }
  return kept;
}

}  // namespace mw
