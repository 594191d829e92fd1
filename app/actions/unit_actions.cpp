#include "app/actions/unit_actions.h"

#include <algorithm>

#include "app/actions/assignment.h"
#include "app/actions/card_items.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/write_guard.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {
namespace {

bool is_assigned(const SerialInstance& unit) { return unit.assigned_card_id && !unit.assigned_card_id->empty(); }

std::string product_name(SqliteRepository& database, std::string_view product_id) {
  const auto product = database.get_product(product_id);
  return product && *product ? (**product).name : std::string(product_id);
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

}  // namespace

UnitStateChange change_unit_state(SqliteRepository& database, std::string_view product_id, std::string_view serial,
                                  std::string_view new_state, bool unassign) {
  UnitStateChange change;
  const auto done = database.in_one_transaction([&] {
    const auto unit = database.get_product_unit(product_id, serial);
    const SerialInstance* found = unit && *unit ? &**unit : nullptr;
    if (found) change.previous_card = found->assigned_card_id;
    std::optional<std::string> card_to_keep;
    if (unassign || new_state == "Available") {
      change.released = true;
      if (auto released = release_unit(database, product_id, serial); !released) {
        logf("[state-modal-confirmed] Failed to remove unit {} from card: {}", serial, released.error());
      } else if (found && is_assigned(*found)) {
        // Its reference leaves the card it was on, with that card's issue
        // edits, so a later assignment never leaves it on two cards.
        const CardItem item{.serial = found->serial_id,
                            .name = product_name(database, found->product_id),
                            .product_id = found->product_id};
        (void)edit_stored_card(database, *found->assigned_card_id,
                               [&](Card& card) { return remove_card_item(card, item); });
      }
    } else if (found) {
      card_to_keep = found->assigned_card_id;
    }
    if (auto stored = database.set_serial_state(product_id, serial, new_state, card_to_keep, std::nullopt); !stored) {
      logf("[state-modal-confirmed] Failed to update state for {}: {}", serial, to_string(stored.error()));
      return;
    }
    // The state is the user's own choice, which a cascade that read the unit
    // before keeps; a unit only put on a card takes its card's status.
    for (const RevisionKey& saved : {RevisionKey::unit(std::string(product_id), std::string(serial)),
                                     RevisionKey::unit_state(std::string(product_id), std::string(serial))})
      (void)count_user_save(database, saved, "[state-modal-confirmed]");
    queue_unit_state_edit(database, product_id, serial, new_state, card_to_keep);
    change.stored = true;
  });
  if (!done) logf("[state-modal-confirmed] Failed to update state for {}: {}", serial, to_string(done.error()));
  return change;
}

std::optional<UnitAssigned> assign_unit_to_card(SqliteRepository& database, std::string_view product_id,
                                                std::string_view serial, std::string_view card_id, bool force) {
  std::optional<UnitAssigned> assigned;
  const auto done = database.in_one_transaction([&] {
    std::optional<std::string> previous_card;
    if (auto unit = database.get_product_unit(product_id, serial); unit && *unit)
      previous_card = (**unit).assigned_card_id;
    std::optional<std::string> state = force ? assign_by_force(database, product_id, serial, card_id)
                                             : assign_if_free(database, product_id, serial, card_id);
    if (!state) return;
    (void)count_user_save(database, RevisionKey::unit(std::string(product_id), std::string(serial)),
                          force ? "[lookup-unit-force-reassign]" : "[lookup-unit-selected]");
    // A forced move always writes the unit; a free one writes it unless it
    // already sat on this card. A written unit takes the card's status when
    // that cascades, and its one state edit carries the state stored last.
    if (force || previous_card != card_id) {
      if (auto cascaded = cascade_single(database, product_id, serial, card_id)) state = std::move(cascaded);
    }
    queue_unit_state_edit(database, product_id, serial, *state,
                          card_id.empty() ? std::nullopt : std::optional<std::string>(card_id));
    assigned = UnitAssigned{.previous_card = previous_card,
                            .pending_edits = static_cast<std::int32_t>(
                                std::clamp<std::int64_t>(database.count_pending_edits().value_or(0), 0, INT32_MAX))};

    // The card records the unit; the card it left loses its reference, so no
    // unit is on two cards and no sync undoes the move.
    const std::string name = product_name(database, product_id);
    (void)edit_stored_card(database, card_id, [&](Card& card) {
      record_product_on_card(card, name, ProductRef{std::string(product_id), std::string(serial), name});
      return true;
    });
    if (previous_card && !previous_card->empty() && *previous_card != card_id) {
      const CardItem item{.serial = std::string(serial), .name = name, .product_id = std::string(product_id)};
      (void)edit_stored_card(database, *previous_card, [&](Card& card) { return remove_card_item(card, item); });
    }
  });
  if (!done) {
    logf("[{}] Failed to assign unit {}: {}", force ? "lookup-unit-force-reassign" : "lookup-unit-selected", serial,
         to_string(done.error()));
    return std::nullopt;
  }
  return assigned;
}

}  // namespace mw::actions
