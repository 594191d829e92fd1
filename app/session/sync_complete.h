#pragma once
// The live client's update callback and the `sync-cards-updated` handler that
// start-up installs. Both land the board through `land_board`; the handler is
// the debug bridge's way to land the board the session holds again. Both
// run on the UI thread over the session.

#include <cstdint>
#include <functional>

#include "app/sync/sync_thread.h"

namespace mw {

struct Session;

// The update callback of the session's client number `generation`: sets the
// connection status and the pending-edit count, lands the cycle's cards (a
// result whose cards could not be read leaves the board as it is), rewrites
// an open recipient picker's rows from the recipients the cycle left and
// reloads the recipient sidebar when it is open. A result for a gone window,
// or from a client the session has since replaced, is dropped.
SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation);

// The `sync-cards-updated` handler: lands the session's board again
// (`Landing::Again`), with the product tiles read from the current repository.
std::function<void()> make_on_sync_cards_updated(Session& session);

}  // namespace mw
