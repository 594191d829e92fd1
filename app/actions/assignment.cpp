/*
 * Moves serial-numbered units on and off cards by rewriting a unit's state, card and assignment
 * time in one store call. An assignment reads the unit, settles its new state and writes it; the
 * caller then runs cascade_single, which reads the card and the unit back and lays the card's
 * status over that state. A sync cycle takes the other path: cascade reads the units of all cards
 * once, lets cascade_unit decide and write each one, and queues the issue edits in one batch. The
 * single-unit operations queue nothing themselves. Store failures become log lines, outcomes or
 * error texts, and no function here undoes an earlier write.
 */
#include "app/actions/assignment.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/queue/queue_edits.h"
#include "platform/debug_form.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

// The state a unit takes when it is put on a card: "Available" becomes
// "Assigned", every other state stays.
std::string state_on_card(const std::string& state) { return state == "Available" ? "Assigned" : state; }

}  // namespace

// For "a/b/42" the last slash is at index 3, so the text from index 4 on is returned: "42". With
// the slash at the very end, substr starts at the string's length, which is allowed and gives an
// empty string.
std::optional<std::string> product_shopify_id(SqliteRepository& database, std::string_view product_id) {
  auto product = database.get_product(product_id);
  // A failed read, a missing product and a product without a URL all give none, and cascade_unit
  // lets a unit with none through without looking at the shipped ids.
  if (!product || !*product || !(*product)->shopify_product_url) return std::nullopt;
  const std::string& url = *(*product)->shopify_product_url;
  const auto slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

// "Returned" is also a cascading status, so a unit that a card's status brought to "Returned" can
// go on another card without being asked about.
bool is_assignable_state(std::string_view state) {
  return state == "Available" || state == "Returned" || state == "Processing";
}

// The match is exact, including case and spaces: "In Transit" cascades and "in transit" does not.
bool is_cascading_status(std::string_view status) {
  static constexpr std::array<std::string_view, 5> kStatuses = {"Packing", "In Transit", "Delivered", "Return Underway",
                                                                "Returned"};
  return std::ranges::find(kStatuses, status) != kStatuses.end();
}

void cascade(SqliteRepository& database, std::span<const StatusChange> changes, const ReadMark& read) {
  static const std::vector<std::string> kNone;
  // With no cascading status among the changes, the cascade ends before it touches the store.
  if (std::ranges::none_of(changes, [](const StatusChange& c) { return is_cascading_status(c.status); })) return;
  // The units of every card, read once: the cascade meets every changed card.
  auto units = database.assigned_serial_instances();
  if (!units) {
    logf("[cascade] Failed to read units: {}", debug_form(units.error()));
    return;
  }
  // Read once for all the changes; cascade_unit looks each unit up in it before writing.
  const SavedRows chosen = saved_since(database, read, RevisionKey::Kind::UnitState, "[cascade]");
  // The keys are views into the product ids held by `units`, so `units` must not be altered while
  // this map is in use.
  std::unordered_map<std::string_view, std::optional<std::string>> shopify_ids;
  std::vector<UnitStateToQueue> edits;
  for (const StatusChange& change : changes) {
    if (!is_cascading_status(change.status)) continue;
    const std::vector<std::string>& shipped_ids = change.shipped_product_ids ? *change.shipped_product_ids : kNone;
    // Holds views into the caller's list, which has to stay alive for this pass. Without a list
    // the set is empty, so on that card only units whose product has no Shopify id can take the
    // status.
    const std::unordered_set<std::string_view> shipped(shipped_ids.begin(), shipped_ids.end());
    // A binary search, which relies on assigned_serial_instances returning the units ordered by
    // card id. For units on cards A, A, B, a change of card B yields just the third. Any other
    // order would silently miss units.
    const auto on_card = std::ranges::equal_range(
        *units, std::optional<std::string_view>(change.card_id), {},
        [](const SerialInstance& u) -> std::optional<std::string_view> { return u.assigned_card_id; });
    for (const SerialInstance& unit : on_card) {
      // A product without an id is remembered as none too, so several units of one product cost
      // one product read.
      auto shopify_id = shopify_ids.find(unit.product_id);
      if (shopify_id == shopify_ids.end())
        shopify_id = shopify_ids.emplace(unit.product_id, product_shopify_id(database, unit.product_id)).first;
      if (!cascade_unit(database, unit, change.status, shopify_id->second, shipped, chosen)) continue;
      // The edit points at the unit inside `units` and is added only after its state was written,
      // so an unchanged or failed unit queues nothing.
      edits.push_back({.unit = &unit, .new_state = change.status, .assigned_card_id = unit.assigned_card_id});
      logf("[cascade] {} -> {} (card {})", unit.serial_id, change.status, change.card_id);
    }
  }
  // Must run while `units` is alive, since the edits hold pointers into it.
  queue_unit_state_edits(database, edits);
}

// The checks run from cheapest to last resort: shipped, already in that state, chosen by the user,
// and only then the write.
bool cascade_unit(SqliteRepository& database, const SerialInstance& unit, std::string_view status,
                  const std::optional<std::string>& shopify_id, const std::unordered_set<std::string_view>& shipped,
                  const SavedRows& chosen) {
  // With "11" shipped, a unit whose product id is "12" is left alone, while one whose product has
  // no id goes on to the next check.
  if (shopify_id && !shipped.contains(*shopify_id)) return false;
  // Stands before the check of the user's choice, so a unit that already has the status is not
  // logged as kept.
  if (unit.state == status) return false;
  if (chosen.contains(RevisionKey::unit_state(unit.product_id, unit.serial_id))) {
    log_kept(RevisionKey::unit(unit.product_id, unit.serial_id), "[cascade]");
    return false;
  }
  // The call sets state, card and time together, so the unit's own card and time are handed back;
  // passing none would take it off its card.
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
    return {AssignOutcome::NotFound{}};
  }
  if (!*read) return {AssignOutcome::NotFound{}};
  const SerialInstance& unit = **read;
  // Stands before the state check: a "Delivered" unit already on this card gives Assigned with
  // "Delivered", not NeedsReassignment. A unit on no card never equals a card id here.
  if (unit.assigned_card_id == card_id) return {AssignOutcome::Assigned{unit.state}};
  // Only the state decides, not the card: a "Processing" unit on another card is moved without
  // asking.
  if (!is_assignable_state(unit.state)) {
    return {AssignOutcome::NeedsReassignment{unit.assigned_card_id.value_or(""), unit.state}};
  }
  std::string state = state_on_card(unit.state);
  if (auto written =
          database.set_serial_state(product_id, serial_id, state, std::string(card_id), std::string(assigned_at));
      !written) {
    logf("[try_assign_unit] DB error updating unit {}: {}", serial_id, to_string(written.error()));
    return {AssignOutcome::NotFound{}};
  }
  return {AssignOutcome::Assigned{std::move(state)}};
}

// Unlike try_assign_unit it looks at neither the current card nor whether the state is assignable,
// and it writes even when the unit is already on this card, which renews its time. A "Delivered"
// unit stays "Delivered" until the caller cascades.
std::expected<std::string, std::string> force_assign_unit(SqliteRepository& database, std::string_view product_id,
                                                          std::string_view serial_id, std::string_view card_id,
                                                          std::string_view assigned_at) {
  auto read = database.get_product_unit(product_id, serial_id);
  if (!read) return std::unexpected(fmt::format("DB error: {}", to_string(read.error())));
  if (!*read) return std::unexpected(fmt::format("Unit {} not found", serial_id));
  std::string state = state_on_card((*read)->state);
  if (auto written =
          database.set_serial_state(product_id, serial_id, state, std::string(card_id), std::string(assigned_at));
      !written) {
    return std::unexpected(fmt::format("DB error updating unit {}: {}", serial_id, to_string(written.error())));
  }
  return state;
}

std::expected<void, std::string> release_unit(SqliteRepository& database, std::string_view product_id,
                                              std::string_view serial_id) {
  // Only a failed read stops the release; a read that finds no unit still goes on to the write.
  if (auto read = database.get_product_unit(product_id, serial_id); !read) {
    return std::unexpected(fmt::format("DB error reading unit {}: {}", serial_id, to_string(read.error())));
  }
  if (auto written = database.set_serial_state(product_id, serial_id, "Available", std::nullopt, std::nullopt);
      !written) {
    return std::unexpected(fmt::format("DB error removing unit {}: {}", serial_id, to_string(written.error())));
  }
  return {};
}

std::optional<std::string> cascade_single(SqliteRepository& database, std::string_view product_id,
                                          std::string_view serial_id, std::string_view card_id) {
  auto card = database.get_card(card_id);
  // The order matters: each test makes the next dereference valid, from read result to stored card
  // to its status.
  if (!card || !*card || !(*card)->shipment_status || !is_cascading_status(*(*card)->shipment_status))
    return std::nullopt;
  std::string status = std::move(*(*card)->shipment_status);
  // The unit has just been given its assignment time; keep it rather than
  // clear it, as `cascade` keeps each unit's.
  auto unit = database.get_product_unit(product_id, serial_id);
  if (!unit) {
    logf("[cascade_single] Failed to update unit {} to {}: {}", serial_id, status, to_string(unit.error()));
    return std::nullopt;
  }
  const std::optional<std::string> assigned_at = *unit ? (*unit)->assigned_at : std::nullopt;
  // Has no test for shipped ids, an equal state or a user's choice, unlike cascade_unit: a unit
  // just put on the card takes its status outright.
  if (auto written = database.set_serial_state(product_id, serial_id, status, std::string(card_id), assigned_at);
      !written) {
    logf("[cascade_single] Failed to update unit {} to {}: {}", serial_id, status, to_string(written.error()));
    return std::nullopt;
  }
  logf("[cascade_single] {} -> {} (card {})", serial_id, status, card_id);
  return status;
}

}  // namespace mw::actions
