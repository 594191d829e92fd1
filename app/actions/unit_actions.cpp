#include "app/actions/unit_actions.h"

#include <algorithm>

#include "app/actions/assignment.h"
#include "app/actions/card_items.h"
#include "app/actions/pending_edit_flusher.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw {
namespace {

bool is_assigned(const SerialInstance& unit) { return unit.assigned_card_id && !unit.assigned_card_id->empty(); }

std::string product_name(SqliteRepository& database, std::string_view product_id) {
  const auto product = database.get_product(product_id);
  return product && *product ? (**product).name : std::string(product_id);
}

// Takes the released unit's reference off the card it was on and queues
// that card's issue edits, so a later assignment never leaves it on two cards.
void take_off_card(SqliteRepository& database, const SerialInstance& unit) {
  if (!is_assigned(unit)) return;
  (void)remove_stored_card_item(
      database, *unit.assigned_card_id,
      CardItem{
          .serial = unit.serial_id, .name = product_name(database, unit.product_id), .product_id = unit.product_id});
}

void change_in_transaction(SqliteRepository& database, std::string_view product_id, std::string_view serial,
                           std::string_view new_state, bool unassign, UnitStateChange& change) {
  const auto unit = database.get_product_unit(product_id, serial);
  const SerialInstance* found = unit && *unit ? &**unit : nullptr;
  if (found) change.previous_card = found->assigned_card_id;
  std::optional<std::string> card_to_keep;
  if (unassign || new_state == "Available") {
    change.released = true;
    if (auto released = release_unit(database, product_id, serial); !released) {
      logf("[state-modal-confirmed] Failed to remove unit {} from card: {}", serial, released.error());
    } else if (found) {
      take_off_card(database, *found);
    }
  } else if (found) {
    card_to_keep = found->assigned_card_id;
  }
  if (auto stored = database.set_serial_state(product_id, serial, new_state, card_to_keep, std::nullopt); !stored) {
    logf("[state-modal-confirmed] Failed to update state for {}: {}", serial, to_string(stored.error()));
    return;
  }
  queue_unit_state_edit(database, product_id, serial, new_state, card_to_keep);
  change.stored = true;
}

// The state the unit is stored in now: an assignment's cascade may have
// stored the card's status over the state the assignment wrote.
std::string stored_state(SqliteRepository& database, std::string_view product_id, std::string_view serial,
                         std::string state) {
  if (auto unit = database.get_product_unit(product_id, serial); unit && *unit) return std::move((**unit).state);
  return state;
}

// Puts the unit on the card and gives the state it is stored in; none, with
// the reason logged, when nothing was stored.
std::optional<std::string> assign_if_free(SqliteRepository& database, std::string_view product_id,
                                          std::string_view serial, std::string_view card_id) {
  const AssignOutcome outcome = try_assign_unit(database, product_id, serial, card_id, now_unix_secs_text());
  if (const auto* assigned = std::get_if<AssignOutcome::Assigned>(&outcome.value)) return assigned->state;
  if (const auto* move = std::get_if<AssignOutcome::NeedsReassignment>(&outcome.value)) {
    logf("[lookup-unit-selected] NeedsReassignment: unit {} is {} on card {}", serial, move->current_state,
         move->current_card_id);
  } else {
    logf("[lookup-unit-selected] Unit {} not found", serial);
  }
  return std::nullopt;
}

std::optional<std::string> assign_by_force(SqliteRepository& database, std::string_view product_id,
                                           std::string_view serial, std::string_view card_id) {
  auto state = force_assign_unit(database, product_id, serial, card_id, now_unix_secs_text());
  if (state) return std::move(*state);
  logf("[lookup-unit-force-reassign] Failed to force assign unit {}: {}", serial, state.error());
  return std::nullopt;
}

std::optional<UnitAssigned> assign_in_transaction(SqliteRepository& database, std::string_view product_id,
                                                  std::string_view serial, std::string_view card_id, bool force) {
  UnitAssigned assigned;
  if (auto unit = database.get_product_unit(product_id, serial); unit && *unit)
    assigned.previous_card = (**unit).assigned_card_id;
  const std::optional<std::string> state = force ? assign_by_force(database, product_id, serial, card_id)
                                                 : assign_if_free(database, product_id, serial, card_id);
  if (!state) return std::nullopt;
  queue_unit_state_edit(database, product_id, serial, stored_state(database, product_id, serial, *state),
                        card_id.empty() ? std::nullopt : std::optional<std::string>(card_id));
  assigned.pending_edits =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(database.count_pending_edits().value_or(0), 0, INT32_MAX));

  const std::string name = product_name(database, product_id);
  (void)edit_stored_card(database, card_id, [&](Card& card) {
    record_product_on_card(card, name, ProductRef{std::string(product_id), std::string(serial), name});
    return true;
  });
  const std::optional<std::string>& previous = assigned.previous_card;
  if (previous && !previous->empty() && *previous != card_id) {
    (void)remove_stored_card_item(
        database, *previous,
        CardItem{.serial = std::string(serial), .name = name, .product_id = std::string(product_id)});
  }
  return assigned;
}

}  // namespace

UnitStateChange change_unit_state(SqliteRepository& database, std::string_view product_id, std::string_view serial,
                                  std::string_view new_state, bool unassign) {
  UnitStateChange change;
  if (auto done = database.in_one_transaction(
          [&] { change_in_transaction(database, product_id, serial, new_state, unassign, change); });
      !done) {
    logf("[state-modal-confirmed] Failed to update state for {}: {}", serial, to_string(done.error()));
  }
  return change;
}

std::optional<UnitAssigned> assign_unit_to_card(SqliteRepository& database, std::string_view product_id,
                                                std::string_view serial, std::string_view card_id, bool force) {
  std::optional<UnitAssigned> assigned;
  if (auto done = database.in_one_transaction(
          [&] { assigned = assign_in_transaction(database, product_id, serial, card_id, force); });
      !done) {
    logf("[{}] Failed to assign unit {}: {}", force ? "lookup-unit-force-reassign" : "lookup-unit-selected", serial,
         to_string(done.error()));
    return std::nullopt;
  }
  return assigned;
}

}  // namespace mw
