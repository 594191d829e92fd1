/*
 * Fills a repository with made-up data derived from the loop index alone, so the same count gives
 * the same contents. The products go in first, then for each card its recipient, the card itself,
 * its serial unit and its notes, so that a row is written after those it refers to. The first
 * failed write ends the fill with false, and nothing here undoes the writes before it.
 */
#include "bench/store_fixture.h"

#include <fmt/format.h>

#include "service/api/product_refs.h"

namespace mw::bench {
namespace {

// The index is taken modulo 10 below, so the list must keep ten entries. Two names carry non-ASCII
// letters, which puts multi-byte UTF-8 into the ids.
constexpr const char* kFirst[] = {"Anna", "Bob", "Carl", "Dana", "Élise", "Frank", "Gina", "Hugo", "Ida", "Jörg"};
constexpr const char* kStatuses[] = {"Preparing", "Packing", "In Transit", "Delivered", "Returned"};
constexpr int kProducts = 12;

}  // namespace

bool fill_store(SqliteRepository& repository, int cards) {
  for (int p = 0; p < kProducts; ++p) {
    if (!repository.upsert_product(Product{.product_id = fmt::format("p-{}", p), .name = fmt::format("Product {}", p)}))
      return false;
  }
  // With a count of zero or less the catalogue is still written and the result is true.
  for (int i = 0; i < cards; ++i) {
    // First names repeat every ten cards; the index in the surname keeps the ids distinct.
    const std::string id = fmt::format("{} Surname{}", kFirst[i % 10], i);
    const std::string first = fmt::format("p-{}", i % kProducts);
    // Moves on once per twelve cards, so the pairs repeat only after 144: card 30 gets p-6 and
    // p-2. Both can be the same product, as for card 13 with p-1 twice.
    const std::string second = fmt::format("p-{}", (i / kProducts) % kProducts);
    const std::string serial = fmt::format("SN-{:06}", i);
    if (!repository.upsert_recipient(Recipient{.recipient_id = id, .purpose = i % 3 == 0 ? "Research" : "Demo"}))
      return false;
    const std::vector<ProductRef> refs = {{first, serial, "Product A"}, {second, std::nullopt, "Product B"}};
    if (!repository.upsert_card(Card{.card_id = id,
                                     .recipient_id = id,
                                     .recipient_name = id,
                                     .shopify_order_id = std::to_string(100000 + i),
                                     .shipment_status = kStatuses[i % 5],
                                     .shipment_status_date = fmt::format("2026-{:02}-{:02}", i % 12 + 1, i % 28 + 1),
                                     .product_names = {"Product A", "Product B"},
                                     .product_refs_json = product_refs_to_json(refs)}))
      return false;
    if (!repository.upsert_serial_instance(
            SerialInstance{.serial_id = serial, .product_id = first, .state = "Assigned", .assigned_card_id = id}))
      return false;
    for (int n = 0; n < 2; ++n) {
      if (!repository.insert_note(id, Note{.note_date = fmt::format("2026-11-{:02}", n + 1),
                                           .content = fmt::format("Note {} of {}", n, id)}))
        return false;
    }
  }
  return true;
}

}  // namespace mw::bench
