/*
 * Pushes a card's shipment status down to its units. For each unit it works out the Shopify id of
 * the unit's product, skips units that were not shipped or already have the status, writes the new
 * state and then queues the matching edit.
 */
#include "app/dashboard/assignment.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "app/dashboard/pending_edit_flusher.h"
#include "platform/log.h"

namespace mw {
namespace {

// The text after the last "/" of the product's Shopify URL; none when the
// product is missing or unreadable, has no URL, or the URL ends without a
// segment.
std::optional<std::string> product_shopify_id(SqliteRepository& database, const std::string& product_id) {
  auto product = database.get_product(product_id);
  if (!product || !*product || !(*product)->shopify_product_url) return std::nullopt;
  const std::string& url = *(*product)->shopify_product_url;
  const auto slash = url.rfind('/');
  if (slash == std::string::npos || slash + 1 == url.size()) return std::nullopt;
  return url.substr(slash + 1);
}

}  // namespace

bool is_cascading_status(std::string_view status) {
  static constexpr std::array<std::string_view, 5> kStatuses = {"Packing", "In Transit", "Delivered", "Return Underway",
                                                                "Returned"};
  return std::ranges::find(kStatuses, status) != kStatuses.end();
}

void cascade(SqliteRepository& database, std::string_view card_id, std::string_view status,
             const std::vector<std::string>& shipped_product_ids) {
  if (!is_cascading_status(status)) return;
  auto units = database.serials_for_card(card_id);
  if (!units) {
    logf("[cascade] Failed to read units for card {}: {}", card_id, to_string(units.error()));
    return;
  }
  // The set holds views into shipped_product_ids, so that vector must stay unchanged while the
  // loop runs.
  const std::unordered_set<std::string_view> shipped(shipped_product_ids.begin(), shipped_product_ids.end());
  for (const SerialInstance& unit : *units) {
    const auto shopify_id = product_shopify_id(database, unit.product_id);
    // A unit without a known id cannot be checked against the shipment, so it takes the status;
    // this includes a product that could not be read.
    if (shopify_id && !shipped.contains(*shopify_id)) continue;
    // Skipping an equal state avoids a second write and a second queued edit when the same status
    // comes again.
    if (unit.state == status) continue;
    if (auto written = database.set_serial_state(unit.serial_id, status, unit.assigned_card_id, unit.assigned_at);
        !written) {
      logf("[cascade] Failed to update unit {} state: {}", unit.serial_id, to_string(written.error()));
      continue;
    }
    // Reached only after the local write succeeded, so no edit is queued for a state the store did
    // not take.
    queue_unit_state_edit(database, unit.serial_id, status, unit.assigned_card_id);
    logf("[cascade] {} -> {} (card {})", unit.serial_id, status, card_id);
  }
}

}  // namespace mw
