#pragma once
// The live client's update callback and the `sync-cards-updated` handler that
// start-up installs: a finished sync cycle becomes the window's card rows, and
// the rows become the whole board, its chips and tiles. Both run on the UI
// thread over the session.

#include <cstdint>
#include <functional>

#include "app/sync/sync_thread.h"

namespace mw {

struct Session;

// The update callback of the session's client number `generation`: sets the
// connection status and the pending-edit count, builds the rows of every
// snapshot, leaves a copy of them in the session's fresh rows, writes them
// into `cards`, raises `sync-cards-updated` and reloads the recipient
// sidebar when it is open. A result for a gone window, or from a client the
// session has since replaced, is dropped.
SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation);

// The `sync-cards-updated` handler: takes the rows a sync left (or keeps the
// board's) as the whole board, evaluates their archive rule and rebuilds the
// filtered board, the chips and the product tiles (read from the session's
// current repository).
std::function<void()> make_on_sync_cards_updated(Session& session);

}  // namespace mw
