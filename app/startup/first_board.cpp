#include "app/startup/first_board.h"

#include <chrono>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/board/card_rows.h"
#include "app/board/projection.h"
#include "app/board/read_along.h"
#include "app/client/live_client.h"
#include "app/core/today_date.h"
#include "app/core/ui_thread.h"
#include "app/remote/discord_avatars.h"
#include "app/session/land_board.h"
#include "app/session/session.h"
#include "app/startup/timing.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "service/db/database_path.h"

namespace mw {

FirstBoardCallback make_on_first_board(Session& session, std::uint64_t generation) {
  return [&session, generation](FirstBoard first) {
    if (!session.window.upgrade()) return;
    // A sync result is read after the stored cards it could change were
    // written, so once one of this client's has landed it is at least as new
    // as this read.
    if (session.connection.generation() != generation || session.board.synced_generation == generation) {
      land_board(session, std::nullopt, Landing::StartUp);
      return;
    }
    land_board(session, std::move(first.changes), Landing::StartUp, std::move(first.catalogue),
               std::move(first.archive));
  };
}

void pass_archive_at_startup(FirstBoard& first, ArchiveStore store, std::uint64_t copied_at,
                             std::chrono::sys_seconds now) {
  // Only changes of every card are in board order.
  if (!first.changes || first.changes->changed.size() != first.changes->size()) return;
  std::vector<CardViewModel>& cards = first.changes->changed;
  std::vector<CardKeyStatus> keys;
  keys.reserve(cards.size());
  for (const CardViewModel& card : cards) keys.push_back({card.recipient_name, card.status});
  const std::vector<ArchiveState> states = store.evaluate_at_startup(keys, now);
  for (std::size_t i = 0; i < cards.size(); ++i) cards[i].archive_state = states[i];
  first.archive = StartUpArchive{.store = std::move(store), .copied_at = copied_at};
}

DbResult<FirstBoard> read_first_board(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      std::string_view store_slug) {
  StepTimer timer;
  const std::size_t expected = static_cast<std::size_t>(database.count_cards().value_or(0)) + unassigned.size();
  // Sync result number 0: made against an empty board, so every card is a
  // changed one. The index follows the read card by card; no window rows:
  // the grid makes each card's when it first shows it.
  BoardChangesBuilder changes(/*shown=*/nullptr, expected);
  // Each card waits on the heap until the follower moves it on and frees
  // its place, so the board is never held twice.
  const auto take = [&](std::unique_ptr<CardViewModel>& card) {
    changes.add(std::move(*card));
    card.reset();
  };
  ReadAlong<std::unique_ptr<CardViewModel>> read(expected);
  Beside follower([&] { read.follow(take); });
  const auto now = now_seconds();
  const AvatarFiles avatars = cached_avatar_files(avatar_cache_folder());
  auto stored = for_each_card_snapshot(database, unassigned, [&](CardSnapshot&& snapshot) {
    read.add(std::make_unique<CardViewModel>(project_board_card(std::move(snapshot), store_slug, now, avatars)));
  });
  read.close();
  FirstBoard first{.read_took = timer.lap()};
  follower.finish();
  if (!stored) return std::unexpected(std::move(stored.error()));
  for (std::unique_ptr<CardViewModel>& card : std::move(read).take_late()) take(card);
  first.changes = std::move(changes).finish();
  first.rows_took = timer.lap();
  // Read here, not on the UI thread, where it would wait for the store
  // while the first sync cycle holds it.
  if (auto products = database.list_products()) first.catalogue = std::move(*products);
  return first;
}

namespace {

// The board read, or none with a log line when the store could not be read.
std::shared_ptr<FirstBoard> read_or_log(DbResult<FirstBoard> read) {
  if (read) return std::make_shared<FirstBoard>(std::move(*read));
  logf("[first_board] Failed to read the stored cards: {}", debug_form(read.error()));
  return nullptr;
}

}  // namespace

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
        promise->set_value(read_or_log(read_first_board(*database, none, slug)));
      });
  if (!started) return std::nullopt;
  return early;
}

std::expected<void, std::string> spawn_first_board_read(Session& session, std::shared_ptr<std::promise<void>> posted,
                                                        std::optional<EarlyBoard> early) {
  const bool started = spawn_detached(
      "first-board",
      [live = session.connection.live(), on_first_board = make_on_first_board(session, session.connection.generation()),
       posted = std::move(posted), early = std::move(early), archive = session.board.dashboard.archive,
       copied_at = session.board.dashboard.archive.change_count()]() mutable {
        const std::shared_ptr<FirstBoard> read =
            early ? early->board.get()
                  : read_or_log(read_first_board(*live->database(), live->unassigned_snapshots(),
                                                 live->config().shopify_store_slug));
        // An unread store lands no cards: the window keeps its empty board
        // until the first sync result.
        FirstBoard first;
        if (read) {
          first = std::move(*read);
          log_timing("fetch_card_snapshots", first.read_took);
          log_timing(fmt::format("view_model_to_card_data ({}cards)", first.changes ? first.changes->size() : 0),
                     first.rows_took);
        }
        // A replaced client's cards would be dropped anyway; the archive pass
        // still runs once they would have landed, on the UI thread.
        if (live->stopped())
          first = FirstBoard{.catalogue = std::move(first.catalogue)};
        else
          pass_archive_at_startup(first, std::move(archive), copied_at, now_seconds());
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
