#pragma once
// The live client's update callback and the `sync-cards-updated` handler that
// start-up installs: a finished sync cycle becomes the session's board, and
// the board is written into the window with its chips and tiles. Both run on
// the UI thread over the session.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/board/view_model.h"
#include "app/sync/sync_thread.h"

namespace mw {

struct Session;

// The update callback of the session's client number `generation`: sets the
// connection status and the pending-edit count, makes the snapshots the
// session's whole board, rewrites an open recipient picker's rows from the
// recipients the cycle left, raises `sync-cards-updated` (which writes the
// filtered board) and reloads the recipient sidebar when it is open. A
// result for a gone window, or from a client the session has since
// replaced, is dropped.
SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation);

// The `sync-cards-updated` handler: evaluates the archive rule over the
// session's whole board and rebuilds the filtered board, the chips and the
// product tiles (read from the session's current repository).
std::function<void()> make_on_sync_cards_updated(Session& session);

}  // namespace mw
