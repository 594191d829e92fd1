#pragma once
// The one way a board reaches the window. The first board of a start (sync
// result number 0, read on the "first-board" worker) and every sync result
// arrive as `BoardChanges` against the board the session holds; landing them
// makes them the session's board, runs the archive pass over it and redraws
// the window once: the filtered board, the status chips and the product
// tiles. UI thread only.

#include <optional>
#include <vector>

#include "app/board/archive.h"
#include "app/board/card_board.h"
#include "service/db/records.h"

namespace mw {

struct Session;

enum class Landing {
  // The first board of a start: the start-up archive pass (marked cards
  // archived at once, the records completed, the file written once).
  StartUp,
  // A sync result: the archive rule of a sync, after the "[on_sync_complete]"
  // and "[on_sync_cards_updated]" lines.
  SyncResult,
  // The board the session holds, landed again by `sync-cards-updated`: as a
  // sync result without changes, after the "[on_sync_cards_updated]" line.
  Again,
};

// The start-up archive pass made off the UI thread over the cards of the
// first board, which carry the states it gave them: the store after the pass,
// written once, made from a copy of the session's store taken when that had
// `copied_at` changes.
struct StartUpArchive {
  ArchiveStore store;
  std::uint64_t copied_at = 0;
};

// Makes `changes` the session's board (none: the board stays as it is; so
// do changes made against a board that is gone, and then the sync thread is
// asked for a new result at once), frees what they replaced off the UI
// thread, runs the archive pass of `landing` and redraws. The product tiles
// are those of `catalogue` (none: read from the store). At start-up, a pass
// made off the UI thread (`archive`) is taken as it is when its changes
// landed on an empty board and the session's store has not changed since
// the copy; else the pass runs here. Nothing happens for a gone window.
void land_board(Session& session, std::optional<BoardChanges> changes, Landing landing,
                std::optional<std::vector<Product>> catalogue = std::nullopt,
                std::optional<StartUpArchive> archive = std::nullopt);

}  // namespace mw
