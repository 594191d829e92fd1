#include "app/startup/first_board.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/board/card_rows.h"
#include "app/board/filters.h"
#include "app/board/projection.h"
#include "app/board/read_along.h"
#include "app/client/live_client.h"
#include "app/core/today_date.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/window_rows.h"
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

std::optional<FirstPage> read_first_page(SqliteRepository& database, std::string_view store_slug, std::size_t limit) {
  FirstPage page;
  const auto now = now_seconds();
  const AvatarFiles avatars = cached_avatar_files(avatar_cache_folder());
  auto newest = for_each_newest_card_snapshot(database, limit, [&](CardSnapshot&& snapshot) {
    page.cards.push_back(project_board_card(std::move(snapshot), store_slug, now, avatars));
  });
  if (!newest || newest->all || newest->visited != page.cards.size()) return std::nullopt;
  page.newest = std::move(*newest);
  return page;
}

std::vector<std::size_t> first_page_order(FirstPage& page, const ArchiveStore& archive, std::chrono::sys_seconds now) {
  std::vector<CardKeyStatus> keys;
  keys.reserve(page.cards.size());
  for (const CardViewModel& card : page.cards) keys.push_back({card.recipient_name, card.status});
  // The page holds every card of its names, in the board's order, so the
  // pass gives each the state the start-up pass over every card will.
  const std::vector<ArchiveState> states = archive.in_memory_copy(keys).evaluate_at_startup(keys, now);
  // The store read the newest cards in the board's order: newest first,
  // undated last, cards of one time by their recipient's id, which is the
  // card's own. Those up to the last of them are the board's first cards;
  // the other cards of their names may have unread cards before them.
  const NewestCards& newest = page.newest;
  // Cards of one time are in the board's order only where each card is its
  // recipient's own, as every stored card is.
  const bool own_ids =
      std::ranges::all_of(page.cards, [](const CardViewModel& card) { return card.recipient_id() == card.package_id; });
  const auto among_newest = [&](const CardViewModel& card) {
    const std::optional<std::int64_t> updated =
        card.last_updated_at ? std::optional(card.last_updated_at->time_since_epoch().count()) : std::nullopt;
    if (updated != newest.last_updated_at) {
      if (!updated || !newest.last_updated_at) return updated.has_value();
      return *updated > *newest.last_updated_at;
    }
    return own_ids && card.package_id.compare(newest.last_card_id) <= 0;
  };
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < page.cards.size(); ++i) {
    CardViewModel& card = page.cards[i];
    card.archive_state = states[i];
    if (!hidden_by_archive(card.archive_state, /*show_archived=*/false) && among_newest(card)) order.push_back(i);
  }
  sort_indices_for_mode(order, page.cards, ViewMode::ByStatusUpdated);
  if (order.size() > kFirstPageShown) order.resize(kFirstPageShown);
  return order;
}

void show_first_page(Session& session, std::uint64_t generation, const FirstPage& page,
                     std::span<const std::size_t> order) {
  const auto window = session.window.upgrade();
  if (!window || order.empty() || session.connection.generation() != generation) return;
  if (session.board.synced_generation == generation || session.board.cards.size() != 0) return;
  const DiscoveryState& discovery = session.board.dashboard.discovery;
  const ModeState& state = discovery.current();
  if (discovery.mode() != ViewMode::ByStatusUpdated || !state.search_text.empty() || !state.status_filters.empty() ||
      !state.purpose_filters.empty() || state.show_archived)
    return;
  show_first_cards(*window, page.cards, order);
}

namespace {

// The board read, or none with a log line when the store could not be read.
std::shared_ptr<FirstBoard> read_or_log(DbResult<FirstBoard> read) {
  if (read) return std::make_shared<FirstBoard>(std::move(*read));
  logf("[first_board] Failed to read the stored cards: {}", debug_form(read.error()));
  return nullptr;
}

std::shared_ptr<FirstPage> page_or_none(std::optional<FirstPage> page) {
  return page ? std::make_shared<FirstPage>(std::move(*page)) : nullptr;
}

}  // namespace

std::optional<EarlyBoard> begin_first_board() {
  const std::optional<AppConfig> config = AppConfig::load();
  const auto path = database_path();
  if (!config || !path) return std::nullopt;
  auto database = open_database(*path);
  if (!database) return std::nullopt;
  auto promise = std::make_shared<std::promise<std::shared_ptr<FirstBoard>>>();
  auto page = std::make_shared<std::promise<std::shared_ptr<FirstPage>>>();
  EarlyBoard early{.store_slug = config->shopify_store_slug,
                   .database = *database,
                   .board = promise->get_future().share(),
                   .page = page->get_future().share()};
  // Start-up has no unassigned cards yet: they come from the first sync.
  const bool started =
      spawn_detached("first-board", [database = *database, slug = config->shopify_store_slug, promise, page] {
        page->set_value(page_or_none(read_first_page(*database, slug)));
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
       show_page = [&session, generation = session.connection.generation()](
                       const FirstPage& page,
                       std::span<const std::size_t> order) { show_first_page(session, generation, page, order); },
       posted = std::move(posted), early = std::move(early), archive = session.board.dashboard.archive,
       copied_at = session.board.dashboard.archive.change_count()]() mutable {
        // The first screenful shows while the rest is read.
        std::shared_ptr<FirstPage> page;
        if (!early)
          page = page_or_none(read_first_page(*live->database(), live->config().shopify_store_slug));
        else if (early->page.valid())
          page = early->page.get();
        if (page && !live->stopped()) {
          std::vector<std::size_t> order = first_page_order(*page, archive, now_seconds());
          (void)post_to_ui([page, order = std::move(order), show = show_page]() { show(*page, order); });
        }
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
