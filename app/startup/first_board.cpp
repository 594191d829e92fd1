#include "app/startup/first_board.h"

#include <atomic>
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
#include "app/remote/discord_avatars.h"
#include "app/session/session.h"
#include "app/startup/timing.h"
#include "app/window/main_window.h"
#include "platform/log.h"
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
    // No window rows: each is made when the grid first shows its card.
    session.board.assign(std::move(first.cards), /*keep_archive_states=*/false, std::move(first.index));
    show_startup_board(session, first.catalogue);
  };
}

namespace {

// The cards of the first board as the read makes them, followed card by card
// by the worker that makes their index entries, so that it is done about
// when the read is. The list is sized once and never moves
// while it is followed; cards beyond that size (added to the store between
// the count and the read) wait in `late` until the followers are done.
class ReadAlong {
 public:
  explicit ReadAlong(std::size_t expected) { cards_.reserve(expected); }

  void add(CardViewModel card) {
    if (cards_.size() == cards_.capacity()) {
      late_.push_back(std::move(card));
      return;
    }
    cards_.push_back(std::move(card));
    if (cards_.size() % 64 == 0) publish(cards_.size());
  }
  void close() { publish(cards_.size() | kClosed); }

  // Calls `each(card)` for every card as it is added, until the list closes.
  template <class Each>
  void follow(Each&& each) const {
    std::size_t done = 0;
    for (;;) {
      const std::uint64_t state = state_.load(std::memory_order_acquire);
      for (const std::size_t ready = state & ~kClosed; done < ready; ++done) each(cards_[done]);
      if (state & kClosed) return;
      state_.wait(state, std::memory_order_acquire);
    }
  }

  // Once the followers are done: how many cards they saw, and every card,
  // the late ones last.
  std::size_t followed() const { return cards_.size(); }
  std::vector<CardViewModel> take() && {
    for (CardViewModel& card : late_) cards_.push_back(std::move(card));
    return std::move(cards_);
  }

 private:
  static constexpr std::uint64_t kClosed = std::uint64_t{1} << 63;
  void publish(std::uint64_t state) {
    state_.store(state, std::memory_order_release);
    state_.notify_all();
  }

  std::vector<CardViewModel> cards_;
  std::vector<CardViewModel> late_;
  std::atomic<std::uint64_t> state_{0};
};

// `work` on a thread of its own while the caller goes on; when no thread can
// be started it waits for `finish`, which runs it on the caller's.
class Beside {
 public:
  explicit Beside(std::function<void()> work) {
    try {
      thread_.emplace(work);
    } catch (const std::system_error&) {
      later_ = std::move(work);
    }
  }
  void finish() {
    if (thread_) thread_->join();
    if (later_) std::exchange(later_, nullptr)();
  }

 private:
  std::optional<std::jthread> thread_;
  std::function<void()> later_;
};

}  // namespace

DbResult<FirstBoard> read_first_board(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      std::string_view store_slug) {
  StepTimer timer;
  ReadAlong read(static_cast<std::size_t>(database.count_cards().value_or(0)) + unassigned.size());
  CardIndex index;
  const auto index_card = [&](const CardViewModel& card) { index.add(card, card_fingerprint(card)); };
  Beside index_maker([&] { read.follow(index_card); });
  const auto now = now_seconds();
  const AvatarFiles avatars = cached_avatar_files(avatar_cache_folder());
  auto stored = for_each_card_snapshot(database, unassigned, [&](CardSnapshot&& snapshot) {
    read.add(project_board_card(std::move(snapshot), store_slug, now, avatars));
  });
  read.close();
  FirstBoard first{.read_took = timer.lap()};
  index_maker.finish();
  if (!stored) return std::unexpected(std::move(stored.error()));
  const std::size_t followed = read.followed();
  first.cards = std::move(read).take();
  for (std::size_t i = followed; i < first.cards.size(); ++i) index_card(first.cards[i]);
  // Each mode's order on a thread of its own.
  std::vector<Beside> sorters;
  sorters.reserve(kViewModeCount);
  for (std::size_t m = 0; m < kViewModeCount; ++m)
    sorters.emplace_back([&, m] { index.orders[m] = mode_order(first.cards, static_cast<ViewMode>(m)); });
  for (Beside& sorter : sorters) sorter.finish();
  first.index = std::move(index);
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
      "first-board", [live = session.live, on_first_board = make_on_first_board(session, session.generation),
                      posted = std::move(posted), early = std::move(early)] {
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
          log_timing(fmt::format("view_model_to_card_data ({}cards)", first.cards.size()), first.rows_took);
        }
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
