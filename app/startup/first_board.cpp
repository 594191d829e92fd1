#include "app/startup/first_board.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/board/card_rows.h"
#include "app/board/projection.h"
#include "app/client/live_client.h"
#include "app/core/today_date.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/window_rows.h"
#include "app/session/session.h"
#include "app/startup/timing.h"
#include "app/window/main_window.h"
#include "platform/thread.h"
#include "service/db/database_path.h"

namespace mw {

void show_startup_board(Session& session, const std::optional<std::vector<Product>>& catalogue) {
  MainWindow* w = session.window.upgrade();
  if (!w) return;
  evaluate_archive_states(session.board, session.dashboard.archive, now_seconds(), /*at_startup=*/true);
  apply_filters(*w, session.board, session.dashboard.discovery);
  update_status_chips(*w, session.dashboard.discovery, session.board);
  if (catalogue) {
    show_product_tiles(*w, *catalogue, session.board, session.dashboard);
  } else {
    refresh_product_tiles(*w, session.database(), session.board, session.dashboard);
  }
}

FirstBoardCallback make_on_first_board(Session& session, std::uint64_t generation) {
  return [&session, generation](FirstBoard first) {
    if (!session.window.upgrade()) return;
    // A sync result is read after the stored cards it could change were
    // written, so once one of this client's has landed it is at least as new
    // as this read.
    if (session.generation != generation || session.synced_generation == generation) {
      show_startup_board(session);
      return;
    }
    session.board.assign(std::move(first.cards), /*keep_archive_states=*/false, std::move(first.index),
                         std::move(first.rows));
    show_startup_board(session, first.catalogue);
  };
}

FirstBoard read_first_board(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                            std::string_view store_slug) {
  StepTimer timer;
  std::vector<CardViewModel> cards = read_board_cards(database, unassigned, store_slug, now_seconds());
  const auto read_took = timer.lap();
  // The rows and the index take about as long as each other: make them side
  // by side.
  FirstBoard first;
  std::optional<std::jthread> rows_maker;
  try {
    rows_maker.emplace([&] { first.rows = build_card_rows(cards); });
  } catch (const std::system_error&) {
    first.rows = build_card_rows(cards);
  }
  first.index = index_cards(cards, /*with_orders=*/true);
  rows_maker.reset();  // joins
  first.read_took = read_took;
  first.rows_took = timer.lap();
  first.cards = std::move(cards);
  // Read here, not on the UI thread, where it would wait for the store
  // while the first sync cycle holds it.
  if (auto products = database.list_products()) first.catalogue = std::move(*products);
  return first;
}

std::optional<EarlyBoard> begin_first_board() {
  const std::optional<AppConfig> config = AppConfig::load();
  const auto path = database_path();
  if (!config || !path) return std::nullopt;
  auto database = open_database(*path);
  if (!database) return std::nullopt;
  auto promise = std::make_shared<std::promise<std::shared_ptr<FirstBoard>>>();
  EarlyBoard early{
      .store_slug = config->shopify_store_slug, .database = *database, .board = promise->get_future().share()};
  // Start-up has no unassigned cards yet: they come from the first sync.
  const bool started =
      spawn_detached("first-board", [database = *database, slug = config->shopify_store_slug, promise] {
        const LockedList<CardSnapshot> none;
        promise->set_value(std::make_shared<FirstBoard>(read_first_board(*database, none, slug)));
      });
  if (!started) return std::nullopt;
  return early;
}

std::expected<void, std::string> spawn_first_board_read(Session& session, std::shared_ptr<std::promise<void>> posted,
                                                        std::optional<EarlyBoard> early) {
  const bool started = spawn_detached("first-board", [live = session.live,
                                                      on_first_board = make_on_first_board(session, session.generation),
                                                      posted = std::move(posted), early = std::move(early)] {
    FirstBoard first =
        early ? std::move(*early->board.get())
              : read_first_board(*live->database(), live->unassigned_snapshots(), live->config().shopify_store_slug);
    log_timing("fetch_card_snapshots", first.read_took);
    log_timing(fmt::format("view_model_to_card_data ({}cards)", first.cards.size()), first.rows_took);
    // A replaced client's cards would be dropped anyway; the archive pass
    // still runs once they would have landed.
    if (live->stopped()) first = FirstBoard{.catalogue = std::move(first.catalogue)};
    // The first cycle waits until the board stands, so that it builds its
    // cards neither beside the UI thread's start-up pass nor on top of the
    // garbage the read and that pass leave, which is handed back first.
    const bool queued = post_to_ui([on_first_board, first = std::move(first), posted]() mutable {
      on_first_board(std::move(first));
      if (!spawn_detached("memory-release", [posted] {
            release_free_memory();
            posted->set_value();
          }))
        posted->set_value();
    });
    if (!queued) posted->set_value();
  });
  if (!started) return std::unexpected(std::string("Failed to spawn first-board thread"));
  return {};
}

}  // namespace mw
