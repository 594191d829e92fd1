#pragma once
// How the sync steps and the note workers reach the pending-edit flusher.
// They queue edits through the queue's writers (actions/queue) and then call
// these; the sync cycle and the live client pass the flusher's
// `wake_flusher` and `queue_unit_state_edit`, tests pass recorders.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/db/repository.h"

namespace mw::sync {

// Wakes the flusher after an edit was queued.
using WakeFlusher = std::function<void()>;

// Queues the "UpdateUnitState" edit of a unit whose new state is stored
// already, and wakes the flusher.
using QueueUnitStateEdit =
    std::function<void(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                       std::string_view new_state, const std::optional<std::string>& assigned_card_id)>;

}  // namespace mw::sync
