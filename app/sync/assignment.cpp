/*
 * Puts units on cards, takes them off, and carries a card's shipment status over to its units.
 * try_assign_unit and force_assign_unit first write the card, time and state to the unit's row,
 * then call cascade_single, which reads that row back and moves it on to the card's status if that
 * status cascades. cascade does the same for all the units of one card, leaving each decision to
 * cascade_unit. An edit is queued only for a cascaded state, and only after its local write
 * succeeded. Failures inside a cascade are logged and not returned, so an assignment stands even
 * when its cascade fails.
 */
#include "app/sync/assignment.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "app/sync/pending_edit_flusher.h"
#include "platform/log.h"

namespace mw {
namespace {

// The state a unit takes when it is put on a card: "Available" becomes
// "Assigned", every other state stays.
std::string state_on_card(const std::string& state) { return state == "Available" ? "Assigned" : state; }

}  // namespace

// The id is whatever follows the last slash: "products/123" gives "123", and a text without a
// slash is returned whole. A failed read, an unknown product and a product without a URL all give
// nullopt.
std::optional<std::string> product_shopify_id(SqliteRepository& database, std::string_view product_id) {
  auto product = database.get_product(product_id);
  if (!product || !*product || !(*product)->shopify_product_url) return std::nullopt;
  const std::string& url = *(*product)->shopify_product_url;
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

// "Returned" is also a cascading status, so a unit that a cascade has set to "Returned" can be
// assigned again without force.
bool is_assignable_state(std::string_view state) {
  return state == "Available" || state == "Returned" || state == "Processing";
}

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
  // The set holds views into the caller's strings, which stay alive for the whole call. The ids
  // are compared with what product_shopify_id returns, not with the units' own product_id.
  const std::unordered_set<std::string_view> shipped(shipped_product_ids.begin(), shipped_product_ids.end());
  for (const SerialInstance& unit : *units) {
    // False means either nothing to change or a failed write. In both cases no edit may be queued,
    // and the loop goes on with the next unit.
    if (!cascade_unit(database, unit, status, product_shopify_id(database, unit.product_id), shipped)) continue;
    queue_unit_state_edit(database, unit.product_id, unit.serial_id, status, unit.assigned_card_id);
    logf("[cascade] {} -> {} (card {})", unit.serial_id, status, card_id);
  }
}

bool cascade_unit(SqliteRepository& database, const SerialInstance& unit, std::string_view status,
                  const std::optional<std::string>& shopify_id, const std::unordered_set<std::string_view>& shipped) {
  // Only a known id that is absent from the shipment holds a unit back. With "11" shipped, a
  // product with id "22" is skipped, while a product without an id follows the card.
  if (shopify_id && !shipped.contains(*shopify_id)) return false;
  // Makes a repeated cascade harmless: a unit already in that state is neither written nor queued
  // again.
  if (unit.state == status) return false;
  if (auto written =
          database.set_serial_state(unit.product_id, unit.serial_id, status, unit.assigned_card_id, unit.assigned_at);
      !written) {
    logf("[cascade] Failed to update unit {} state: {}", unit.serial_id, to_string(written.error()));
    return false;
  }
  return true;
}

AssignOutcome try_assign_unit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                              std::string_view card_id, std::string_view assigned_at) {
  auto read = database.get_product_unit(product_id, serial_id);
  if (!read) {
    logf("[try_assign_unit] DB error reading unit {}: {}", serial_id, to_string(read.error()));
    // The caller sees a database error as NotFound; only the log tells the two apart.
    return {AssignOutcome::NotFound{}};
  }
  if (!*read) return {AssignOutcome::NotFound{}};
  const SerialInstance& unit = **read;
  // Must come before the state check: a "Delivered" unit already on this card would otherwise ask
  // to be reassigned to its own card. Nothing is written, so its assignment time stays.
  if (unit.assigned_card_id == card_id) return {AssignOutcome::Assigned{unit.state}};
  if (!is_assignable_state(unit.state)) {
    // The card id is empty when the unit is on no card but its state still bars it.
    return {AssignOutcome::NeedsReassignment{unit.assigned_card_id.value_or(""), unit.state}};
  }
  std::string state = state_on_card(unit.state);
  if (auto written =
          database.set_serial_state(product_id, serial_id, state, std::string(card_id), std::string(assigned_at));
      !written) {
    logf("[try_assign_unit] DB error updating unit {}: {}", serial_id, to_string(written.error()));
    return {AssignOutcome::NotFound{}};
  }
  cascade_single(database, product_id, serial_id, card_id);
  // This is the state written above. On a "Packing" card an "Available" unit reports "Assigned",
  // though cascade_single may already have moved its row to "Packing".
  return {AssignOutcome::Assigned{std::move(state)}};
}

std::expected<std::string, std::string> force_assign_unit(SqliteRepository& database, std::string_view product_id,
                                                          std::string_view serial_id, std::string_view card_id,
                                                          std::string_view assigned_at) {
  auto read = database.get_product_unit(product_id, serial_id);
  if (!read) return std::unexpected(fmt::format("DB error: {}", to_string(read.error())));
  if (!*read) return std::unexpected(fmt::format("Unit {} not found", serial_id));
  // No look at the state or the present card: the unit is taken from any other card. A "Delivered"
  // unit stays "Delivered" until the new card's status cascades.
  std::string state = state_on_card((*read)->state);
  if (auto written =
          database.set_serial_state(product_id, serial_id, state, std::string(card_id), std::string(assigned_at));
      !written) {
    return std::unexpected(fmt::format("DB error updating unit {}: {}", serial_id, to_string(written.error())));
  }
  cascade_single(database, product_id, serial_id, card_id);
  return state;
}

std::expected<void, std::string> release_unit(SqliteRepository& database, std::string_view product_id,
                                              std::string_view serial_id) {
  if (auto read = database.get_product_unit(product_id, serial_id); !read) {
    return std::unexpected(fmt::format("DB error reading unit {}: {}", serial_id, to_string(read.error())));
  }
  // The two empty values clear the card and the assignment time, whatever state the unit was in.
  if (auto written = database.set_serial_state(product_id, serial_id, "Available", std::nullopt, std::nullopt);
      !written) {
    return std::unexpected(fmt::format("DB error removing unit {}: {}", serial_id, to_string(written.error())));
  }
  return {};
}

void cascade_single(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                    std::string_view card_id) {
  auto card = database.get_card(card_id);
  // A failed read, an unknown card, a missing status and one that does not cascade all end here
  // without a log line, and the unit keeps the state it was assigned with.
  if (!card || !*card || !(*card)->shipment_status || !is_cascading_status(*(*card)->shipment_status)) return;
  const std::string& status = *(*card)->shipment_status;
  // The unit has just been given its assignment time; keep it rather than
  // clear it, as `cascade` keeps each unit's.
  auto unit = database.get_product_unit(product_id, serial_id);
  if (!unit) {
    logf("[cascade_single] Failed to update unit {} to {}: {}", serial_id, status, to_string(unit.error()));
    return;
  }
  const std::optional<std::string> assigned_at = *unit ? (*unit)->assigned_at : std::nullopt;
  const std::optional<std::string> on_card(card_id);
  if (auto written = database.set_serial_state(product_id, serial_id, status, on_card, assigned_at); !written) {
    logf("[cascade_single] Failed to update unit {} to {}: {}", serial_id, status, to_string(written.error()));
    return;
  }
  queue_unit_state_edit(database, product_id, serial_id, status, on_card);
  logf("[cascade_single] {} -> {} (card {})", serial_id, status, card_id);
}

}  // namespace mw
