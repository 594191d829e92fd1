#include "app/session/land_board.h"

#include <memory>
#include <utility>

#include "app/board/card_rows.h"
#include "app/core/today_date.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/window_rows.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {
namespace {

// Freeing the replaced cards (some hundred thousand allocations at 10,000
// cards) would take the UI thread longer than the rest of a landing.
void release_off_the_ui_thread(CardBoard::Replaced replaced) {
  if (replaced.models.empty() && replaced.rows.empty()) return;
  auto dying = std::make_shared<CardBoard::Replaced>(std::move(replaced));
  spawn_detached("board-release", [dying = std::move(dying)]() mutable {
    dying.reset();
    release_free_memory();
  });
}

}  // namespace

void land_board(Session& session, std::optional<BoardChanges> changes, Landing landing,
                std::optional<std::vector<Product>> catalogue, std::optional<StartUpArchive> archive) {
  MainWindow* w = session.window.upgrade();
  if (!w) return;
  const std::size_t snapshots = changes ? changes->size() : 0;
  // The cards of changes landed on an empty board keep the states they came
  // with; on a board that had cards they take that board's.
  bool landed_on_empty = false;
  if (changes) {
    const bool was_empty = session.board.cards.empty();
    if (auto replaced = session.board.cards.apply(std::move(*changes))) {
      landed_on_empty = was_empty;
      release_off_the_ui_thread(std::move(*replaced));
    } else if (session.connection.sync_now()) {
      // The board changed under the result: the next cycle, at once, is
      // made against the board as it is now.
      session.connection.sync_now()->store(true, std::memory_order_relaxed);
    }
  }
  if (landing == Landing::SyncResult) {
    logf("[on_sync_complete] snapshots={} new_cards={} existing_w_cards={}", snapshots, session.board.cards.size(),
         w->get_cards().size());
  }
  if (landing != Landing::StartUp)
    logf("[on_sync_cards_updated] reading w.get_cards() count={}", w->get_cards().size());

  // Evaluating and writing 10,000 records would hold the UI thread for tens
  // of milliseconds at start-up: the worker's pass stands when it was made
  // from the store the session holds.
  if (landing == Landing::StartUp && archive && landed_on_empty &&
      archive->copied_at == session.board.dashboard.archive.change_count()) {
    session.board.dashboard.archive = std::move(archive->store);
  } else {
    evaluate_archive_states(session.board.cards, session.board.dashboard.archive, now_seconds(),
                            /*at_startup=*/landing == Landing::StartUp);
  }
  apply_filters(*w, session.board.cards, session.board.dashboard.discovery);
  update_status_chips(*w, session.board.dashboard.discovery, session.board.cards);
  if (catalogue)
    show_product_tiles(*w, std::move(*catalogue), session.board.cards, session.board.dashboard);
  else
    refresh_product_tiles(*w, session.connection.database(), session.board.cards, session.board.dashboard);
}

}  // namespace mw
