#pragma once
// The queue's writers that build an edit from what is stored: a unit's
// state, and the notes an earlier run left unqueued. Each runs on the
// calling thread, inside the caller's transaction where it has one, and
// wakes the flusher for what it queued.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "service/db/repository.h"

namespace mw::actions {

// Queues the "UpdateUnitState" edit of a unit whose new state the caller has
// already stored: the unit issue body with the given state and card. Skips
// (with a log line) a unit that cannot be read, is missing or has no issue;
// a unit whose issue create is queued needs none, as the create carries what
// is stored when it is applied. The unit is the product's: another product's
// unit with the same serial has its own issue and its own queued edit
// (entity id "product_id/serial_id").
void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id);

// A unit's stored new state, for queuing several units' edits in one go.
struct UnitStateToQueue {
  const SerialInstance* unit;  // as stored, read by the caller
  std::string_view new_state;
  std::optional<std::string> assigned_card_id;
};

// Queues each unit's edit as queue_unit_state_edit does once the unit is read (a
// unit without an issue is skipped with the same line), reading the queue
// once for all of them.
void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes);

// Queues, once and as tried, every unposted note on a card with an issue that
// no "SaveNote" edit names: what an earlier version left when it stopped
// while it posted. The process's first sync thread calls it once before its
// first cycle, so it never meets the card issue sync posting a note.
void queue_stranded_notes(SqliteRepository& database);

}  // namespace mw::actions
