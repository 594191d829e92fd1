#pragma once
// Putting serial-numbered units on cards, taking them off, and how a card's
// shipment status reaches the units on it. A unit is its product's serial:
// two products may each have a unit L-1, so every operation names both.
// Operations on the shared database; they keep no state of their own. The
// assignment operations are steps of the unit actions (unit_actions.h), which
// run them inside one transaction with the card and queue writes around them,
// so a sync write never lands between a read and the write after it;
// `cascade` runs on the sync thread inside the cycle's card transaction.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/actions/write_guard.h"
#include "service/db/repository.h"

namespace mw::actions {

// True for the states a unit may be put on a card in without asking:
// "Available", "Returned" and "Processing".
bool is_assignable_state(std::string_view state);

// True for the statuses a card passes on to its units: "Packing",
// "In Transit", "Delivered", "Return Underway" and "Returned".
bool is_cascading_status(std::string_view status);

// The outcome of try_assign_unit; callers branch on `value`.
struct AssignOutcome {
  // The unit is on the requested card; `state` as found or written.
  struct Assigned {
    std::string state;
    bool operator==(const Assigned&) const = default;
  };
  // The unit's state is not assignable: nothing was written. The lookup lists
  // such a unit apart (by is_assignable_state) and moves it only through
  // force_assign_unit after the user confirmed, so this outcome is only
  // logged. `current_card_id` is "" when the unit is on no card.
  struct NeedsReassignment {
    std::string current_card_id;
    std::string current_state;
    bool operator==(const NeedsReassignment&) const = default;
  };
  // The unit does not exist, or reading or writing it failed.
  struct NotFound {
    bool operator==(const NotFound&) const = default;
  };

  std::variant<Assigned, NeedsReassignment, NotFound> value;
  bool operator==(const AssignOutcome&) const = default;
};

// Puts the unit on the card when it is already there (nothing written) or in
// an assignable state ("Available" becomes "Assigned", the others keep their
// state). Any other state is NeedsReassignment, with nothing written. The
// caller cascades the card's status onto a unit it wrote (cascade_single). A missing or unreadable unit, or a failed
// write, is NotFound.
AssignOutcome try_assign_unit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                              std::string_view card_id, std::string_view assigned_at);

// Moves the unit to the card whatever its state or card ("Available" becomes
// "Assigned", any other state is kept); the caller then cascades the card's
// status onto it. The unit's new state, or "Unit {} not found", "DB error: {}",
// "DB error updating unit {}: {}".
std::expected<std::string, std::string> force_assign_unit(SqliteRepository& database, std::string_view product_id,
                                                          std::string_view serial_id, std::string_view card_id,
                                                          std::string_view assigned_at);

// Sets the unit back to "Available" on no card, with no assignment time; a
// missing unit is no error. Queues no GitHub edit. Errors:
// "DB error reading unit {}: {}", "DB error removing unit {}: {}".
std::expected<void, std::string> release_unit(SqliteRepository& database, std::string_view product_id,
                                              std::string_view serial_id);

// A card whose status a sync cycle changed: its new status and the Shopify
// product ids its order shipped (none: no list).
struct StatusChange {
  std::string_view card_id;
  std::string_view status;
  const std::vector<std::string>* shipped_product_ids = nullptr;
};
// Copies each changed cascading status onto its card's units, in the order
// given: each unit whose product has no Shopify product id, or whose id was
// shipped, takes the status (its card and assignment time kept). The units
// are read once for every card, each product's Shopify id once, and the
// units' issue edits are queued together at the end. The statuses come from
// the store's fulfilments as read after `read` was taken, and the units are
// read as stored now, inside the transaction: a unit the user saved since is
// decided again as it is stored. One whose state the user chose since keeps
// that state (write_guard.h); one the user only put on the card (its state
// came from the card's older status, as the assignment's cascade gave it)
// takes the new status, keeping the card and time the user gave it. Runs on
// the sync thread inside the cycle's card transaction; failures are logged
// per unit and nothing is rolled back.
void cascade(SqliteRepository& database, std::span<const StatusChange> changes, const ReadMark& read);
// One unit's step of a cascade: the unit takes the status when its product
// has no Shopify id (`shopify_id`) or one among `shipped`, its state differs
// and the user has not chosen its state since the cascade's read (`chosen`,
// the units' state saves; a unit kept so is logged). True when the new state
// was written; a failed write is logged. The caller queues the unit's issue
// edit.
bool cascade_unit(SqliteRepository& database, const SerialInstance& unit, std::string_view status,
                  const std::optional<std::string>& shopify_id, const std::unordered_set<std::string_view>& shipped,
                  const SavedRows& chosen);

// Copies the card's status onto the one unit just put on it, when the status
// cascades: the unit is written (its assignment time kept) even when it
// already has that state, and the status written is returned; the caller
// queues the unit's one state edit with it. An unreadable or missing card, or
// a status that does not cascade, changes nothing and logs nothing; a failed
// write is logged. None when nothing was written.
std::optional<std::string> cascade_single(SqliteRepository& database, std::string_view product_id,
                                          std::string_view serial_id, std::string_view card_id);

// The Shopify product id of a stored product: the text after the last "/" of
// its Shopify URL, nothing trimmed (a URL ending in "/" gives "", one without
// a "/" the whole URL); none when the product is unreadable, missing or has no
// URL.
std::optional<std::string> product_shopify_id(SqliteRepository& database, std::string_view product_id);

}  // namespace mw::actions
