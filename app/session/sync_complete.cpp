#include "app/session/sync_complete.h"

#include <chrono>

#include "app/board/card_rows.h"
#include "app/board/projection.h"
#include "app/core/today_date.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/sidebar.h"
#include "app/dashboard/window_rows.h"
#include "app/session/picker_rows.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {
namespace {

// An open sidebar shows the stored recipient as this sync left it.
void reload_open_sidebar(MainWindow& window, SqliteRepository* database, std::string_view store_slug) {
  if (!window.get_sidebar_visible()) return;
  const std::string recipient_id = window.get_sidebar_recipient_id();
  if (recipient_id.empty()) return;
  if (database) load_sidebar_recipient(window, *database, recipient_id, store_slug);
}

// Freeing the replaced cards (some hundred thousand allocations at 10,000
// cards) would take the UI thread longer than the rest of a sync result.
void release_off_the_ui_thread(CardBoard::Replaced replaced) {
  auto dying = std::make_shared<CardBoard::Replaced>(std::move(replaced));
  spawn_detached("board-release", [dying = std::move(dying)]() mutable {
    dying.reset();
    release_free_memory();
  });
}

}  // namespace

SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation) {
  return [&session, generation](SyncOutcome outcome) {
    if (session.generation != generation) return;
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const std::string store_slug = session.config ? session.config->shopify_store_slug : std::string();
    w->set_connection_status(outcome.status);
    if (outcome.pending_count) w->set_pending_edit_count(*outcome.pending_count);
    const std::size_t snapshots = outcome.changes ? outcome.changes->size() : outcome.cards.size();
    if (!outcome.cards_read) {
      // The store's cards could not be read: the board keeps its own.
    } else if (!outcome.changes) {
      release_off_the_ui_thread(
          session.board.assign(std::move(outcome.cards), /*keep_archive_states=*/true, std::move(outcome.card_index)));
    } else if (auto replaced = session.board.apply(std::move(*outcome.changes))) {
      release_off_the_ui_thread(std::move(*replaced));
    } else if (session.sync_now) {
      // The board changed under the result: the next cycle, at once, is
      // made against the board as it is now.
      session.sync_now->store(true, std::memory_order_relaxed);
    }
    session.synced_generation = generation;
    session.catalogue = std::move(outcome.products);
    logf("[on_sync_complete] snapshots={} new_cards={} existing_w_cards={}", snapshots, session.board.size(),
         w->get_cards().size());
    // The sync thread wrote the cycle's recipients before this result: an
    // open picker lists them now, also when it opened before they were known.
    refresh_open_picker(*w, session);
    // The handler evaluates the archive rule and writes the filtered board.
    w->invoke_sync_cards_updated();
    reload_open_sidebar(*w, session.database(), store_slug);
  };
}

std::function<void()> make_on_sync_cards_updated(Session& session) {
  return [&session] {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    logf("[on_sync_cards_updated] reading w.get_cards() count={}", w->get_cards().size());
    evaluate_archive_states(session.board, session.dashboard.archive, now_seconds(), /*at_startup=*/false);
    apply_filters(*w, session.board, session.dashboard.discovery);
    update_status_chips(*w, session.dashboard.discovery, session.board);
    // The catalogue a sync result brought serves its own redraw only; any
    // other raise reads the store as it is now.
    if (auto catalogue = std::exchange(session.catalogue, std::nullopt))
      show_product_tiles(*w, std::move(*catalogue), session.board, session.dashboard);
    else
      refresh_product_tiles(*w, session.database(), session.board, session.dashboard);
  };
}

}  // namespace mw
