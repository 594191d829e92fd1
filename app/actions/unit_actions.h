#pragma once
// The user's writes to a unit: the state dialog's confirmation and putting a
// unit on a card from the product lookup. Each stores the unit, the cards it
// touches and their queued GitHub edits in one transaction, so a sync cycle's
// writes land before or after it, never between; the caller redraws from
// what it returns. UI thread (the store's calls are short and local).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// What a state confirmation changed.
struct UnitStateChange {
  // The unit was released: it is "Available" on no card and its reference
  // is off the card it was on, so the cards that showed it read their items
  // again.
  bool released = false;
  // The card the unit was on before the change, when it was on one.
  std::optional<std::string> previous_card;
  // The new state is stored (and its edit queued when the unit has an issue).
  bool stored = false;
};

// Stores the unit of the product in `new_state`. "Available" or `unassign`
// releases it first and takes it off its card (whose issue edits are
// queued); any other state keeps its card. Then the unit's state edit is
// queued. Failures are logged under "[state-modal-confirmed]".
UnitStateChange change_unit_state(SqliteRepository& database, std::string_view product_id, std::string_view serial,
                                  std::string_view new_state, bool unassign);

// How a unit was put on a card: the card it sat on before, and the number
// of live queued edits once the unit's own edit was queued (before the
// cards' edits), which the window shows.
struct UnitAssigned {
  std::optional<std::string> previous_card;
  std::int32_t pending_edits = 0;
};

// Puts the unit on the card: only when it is free (`force` false: on no card,
// or in an assignable state; otherwise the reason is logged under
// "[lookup-unit-selected]") or whatever its state and card (`force`,
// "[lookup-unit-force-reassign]"). A unit written takes the card's status
// when that cascades (cascade_single); then its one state edit is queued
// with the state stored last, the card records the product and unit, and
// the card it left loses its reference, each card's issue edits queued. None
// when nothing was stored.
std::optional<UnitAssigned> assign_unit_to_card(SqliteRepository& database, std::string_view product_id,
                                                std::string_view serial, std::string_view card_id, bool force);

}  // namespace mw::actions
