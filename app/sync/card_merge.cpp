/*
 * Rebuilds the parts of a freshly written card that its order cannot supply, by appending the
 * stored card's unmatched references and names after the order's own and then carrying over its
 * return status and notes.
 */
#include "app/sync/card_merge.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "service/api/product_refs.h"

namespace mw {
namespace {

// A unit reference matches the same unit; a product-only reference matches
// the same product without a unit.
bool same_reference(const ProductRef& kept, const ProductRef& candidate) {
  // The unit id alone decides here; the product ids are not compared. A kept product-only
  // reference to P1 does not match the order's P1 with unit S1, so both stay.
  if (kept.serial_id) return candidate.serial_id == kept.serial_id;
  return !candidate.serial_id && candidate.product_id == kept.product_id;
}

bool is_return_status(const std::optional<std::string>& status) {
  static constexpr std::array<std::string_view, 3> kReturnStatuses = {"Return Created", "Return Underway", "Returned"};
  return status && std::ranges::find(kReturnStatuses, *status) != kReturnStatuses.end();
}

}  // namespace

void merge_stored_card(Card& row, const Card& old) {
  std::vector<ProductRef> refs = product_refs_from_json(row.product_refs_json);
  const std::size_t from_order = refs.size();
  for (ProductRef& ref : product_refs_from_json(old.product_refs_json)) {
    // Only the order's part is searched, so repeats within the old card survive: order [A] with
    // old [A, B, B] gives [A, B, B]. The span is taken anew each pass because push_back may move
    // the vector's storage.
    const auto order_refs = std::span(refs).first(from_order);
    if (std::ranges::none_of(order_refs, [&](const ProductRef& r) { return same_reference(ref, r); })) {
      refs.push_back(std::move(ref));
    }
  }
  row.product_refs_json = product_refs_to_json(refs);

  const std::size_t names_from_order = row.product_names.size();
  for (const std::string& name : old.product_names) {
    const auto order_names = std::span(row.product_names).first(names_from_order);
    if (std::ranges::find(order_names, name) == order_names.end()) row.product_names.push_back(name);
  }

  if (is_return_status(old.shipment_status)) row.shipment_status = old.shipment_status;
  row.notes = old.notes;
}

}  // namespace mw
