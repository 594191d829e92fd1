#pragma once
// How sync results and the flusher's count reach the window: the flusher's
// count callback, and the board's unfiltered rows that a sync hands to the
// `sync-cards-updated` handler. The count callback is called on the flusher
// thread; everything else runs on the UI thread.

#include <chrono>
#include <optional>
#include <vector>

#include "app/dashboard/archive.h"
#include "app/dashboard/pending_edit_flusher.h"
#include "app/window/rows.h"
#include "app/window/weak_window.h"

namespace mw {

// The flusher's count callback: posts the count to the UI thread, where it
// becomes the window's `pending-edit-count` while the window exists. A count
// posted after the event loop ended is lost.
PendingCountCallback make_on_pending_count(WeakWindow window);

// The rows of the whole board as a sync built them, before any filter; held
// on the UI thread between a sync's `update_cards_model` and the
// `sync-cards-updated` handler that takes them.
struct FreshBoardRows {
  std::optional<std::vector<CardData>> rows;
};

// The `sync-cards-updated` rebuild of `all_cards`: it takes the rows a sync
// left in `fresh` (leaving it empty), or keeps `all_cards` when none are
// waiting, and evaluates every row's archive rule at `now`. It never reads
// the window's `cards`, which hold only the filtered board.
void rebuild_all_cards(std::vector<CardData>& all_cards, FreshBoardRows& fresh, ArchiveStore& archive,
                       std::chrono::sys_seconds now);

}  // namespace mw
