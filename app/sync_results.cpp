/*
 * Carries the flusher's count over to the UI thread, and rebuilds the unfiltered board with newly
 * evaluated archive states.
 */
#include "app/sync_results.h"

#include "app/ui_thread.h"
#include "app/window/main_window.h"

namespace mw {

PendingCountCallback make_on_pending_count(WeakWindow window) {
  return [window](std::int32_t count) {
    // The window is upgraded inside the posted task, not here, because it may go between the post
    // and the run.
    post_to_ui([window, count] {
      if (MainWindow* w = window.upgrade()) w->set_pending_edit_count(count);
    });
  };
}

void rebuild_all_cards(std::vector<CardData>& all_cards, FreshBoardRows& fresh, ArchiveStore& archive,
                       std::chrono::sys_seconds now) {
  if (fresh.rows) {
    all_cards = std::move(*fresh.rows);
    // Moving the rows out leaves the optional engaged; without the reset the next call would take
    // the emptied list for a fresh board.
    fresh.rows.reset();
  }
  std::vector<CardKeyStatus> cards;
  cards.reserve(all_cards.size());
  for (const CardData& row : all_cards) cards.push_back({row.recipient_name, row.status_pill});
  const std::vector<ArchiveState> states = archive.evaluate_all(cards, now);
  // Matched by position, so `evaluate_all` has to give one state per card in the order passed.
  for (std::size_t i = 0; i < all_cards.size(); ++i) all_cards[i].archive_state = static_cast<int>(states[i]);
}

}  // namespace mw
