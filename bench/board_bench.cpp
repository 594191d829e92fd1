// The UI thread's work over a board of 10,000 cards (the 10,000-card store
// fixture): one search keystroke (filter, sort, rows, model update; target
// 8 ms), the UI thread's share of publishing one sync result (rows of every
// card, archive rule, filtered board, chips; target 16 ms), for a result of
// every card and for one handed over as changes to the board, and the
// landing of the first board of a start on an empty window (target: within
// the 100 ms the debug bridge may wait). The
// sync thread's share (the bulk reads, completion, projection and the index
// of the cards, or the changes) and the archive passes are measured beside
// them.
// The window object is the real one, without its QML loaded: what the views
// then do with the model is the board view's own cost, measured by the
// whole-process measure (whole_process.py).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/board/archive.h"
#include "app/board/card_rows.h"
#include "app/board/picture.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/navigation_handlers.h"
#include "app/session/session.h"
#include "app/session/sync_complete.h"
#include "app/startup/first_board.h"
#include "app/window/event_loop.h"
#include "app/window/main_window.h"
#include "app/window/window_images.h"
#include "bench/store_fixture.h"
#include "tests/app/session_fixture.h"

namespace mw {
namespace {

// One store, one window and one session for every benchmark of the run.
struct Fixture {
  std::filesystem::path folder;
  std::shared_ptr<SqliteRepository> repository;
  std::shared_ptr<MainWindow> window;
  std::unique_ptr<Session> session;
  LockedList<CardSnapshot> unassigned;

  Fixture() {
    set_picture_check(&picture_readable);  // rows name pictures as the program's do
    folder = std::filesystem::temp_directory_path() / ("merrowin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    repository = SqliteRepository::open(folder / "merrowin.db").value();
    if (!bench::fill_store(*repository, bench::kLargeStoreCards)) std::abort();
    window = std::make_shared<MainWindow>();
    session = std::make_unique<Session>(window->as_weak());
    test::ConnectionWiring connection{*session};
    connection.use_store(repository);
    connection.config = AppConfig{.shopify_store_slug = "bench"};
    window->on_sync_cards_updated(make_on_sync_cards_updated(*session));
    make_on_sync_complete(*session, session->connection.generation())(outcome());
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  SyncOutcome outcome() { return sync_outcome(*repository, unassigned, true, true); }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_SearchKeystroke(benchmark::State& state) {
  Fixture& f = fixture();
  const auto searched = make_search_changed(*f.session);
  const char* texts[] = {"s", "su", "sur", "surn", "surna", "surnam", "surname", "surname1"};
  std::size_t i = 0;
  for (auto _ : state) searched(texts[i++ % 8]);
  searched("");
  state.counters["cards"] = static_cast<double>(f.session->board.cards.size());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_PublishSyncResultOnTheUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  const SyncCompleteCallback publish = make_on_sync_complete(*f.session, f.session->connection.generation());
  const SyncOutcome outcome = f.outcome();
  for (auto _ : state) {
    state.PauseTiming();
    // The sync thread hands it over by value, made in its own allocator
    // arena: the board frees the cards it replaces on a worker, which then
    // never contends with the UI thread's allocations.
    SyncOutcome copy;
    std::thread([&] { copy = outcome; }).join();
    state.ResumeTiming();
    publish(std::move(copy));
  }
  state.counters["cards"] = static_cast<double>(outcome.changes ? outcome.changes->size() : 0);
}
BENCHMARK(BM_PublishSyncResultOnTheUiThread)->Unit(benchmark::kMillisecond);

// The first board of a start landing on the UI thread: the stored cards as
// the "first-board" worker hands them over, landed on an empty window with
// the start-up archive pass over the archive file an earlier start left. The
// worker's read runs beside, untimed.
void BM_LandFirstBoardOnTheUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  const std::filesystem::path archive = f.folder / "first-board" / "archive_store.json";
  std::size_t cards = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FirstBoard first;
    std::thread([&] { first = read_first_board(*f.repository, f.unassigned, "bench").value(); }).join();
    cards = first.changes ? first.changes->size() : 0;
    f.window->set_cards({});
    auto session = std::make_unique<Session>(f.window->as_weak(), ArchiveStore::load(archive));
    test::ConnectionWiring connection{*session};
    connection.worker = f.session->connection.worker();
    connection.config = f.session->connection.config();
    connection.generation = 1;
    const FirstBoardCallback land = make_on_first_board(*session, session->connection.generation());
    state.ResumeTiming();
    land(std::move(first));
    state.PauseTiming();
    std::thread([dying = std::move(session)]() mutable { dying.reset(); }).join();
    state.ResumeTiming();
  }
  f.window->set_cards({});
  apply_filters(*f.window, f.session->board.cards, f.session->board.dashboard.discovery);
  state.counters["cards"] = static_cast<double>(cards);
}
BENCHMARK(BM_LandFirstBoardOnTheUiThread)->Unit(benchmark::kMillisecond);

// The first-board worker's read of the stored cards of a start: the store's
// rows, their completion, projection and the index, with the follower beside.
// The 10,000-card first frame waits for it.
void BM_ReadFirstBoard(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    FirstBoard first = read_first_board(*f.repository, f.unassigned, "bench").value();
    benchmark::DoNotOptimize(first);
    state.PauseTiming();
    { FirstBoard dying = std::move(first); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadFirstBoard)->Unit(benchmark::kMillisecond);

// The board's index of every card, as start-up makes it when it hands the
// board cards without one (orders are then made per mode when first shown),
// and as the sync thread makes it (every mode's order too).
void BM_IndexCards(benchmark::State& state) {
  Fixture& f = fixture();
  const bool with_orders = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(index_cards(f.session->board.cards.models(), with_orders));
}
BENCHMARK(BM_IndexCards)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildSyncOutcomeOnTheSyncThread(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.outcome());
}
BENCHMARK(BM_BuildSyncOutcomeOnTheSyncThread)->Unit(benchmark::kMillisecond);

// The same result as the live client's sync thread hands it over: as changes
// to what the board holds, here the cards the window changed since (0 or
// 100; a cycle that changed nothing hands over no card).
SyncOutcome changes_outcome(Fixture& f, std::size_t changed_on_the_window) {
  const auto prints = std::make_shared<SharedBoardPrints>();
  f.session->board.cards.publish_prints_to(prints);
  for (std::size_t i = 0; i < changed_on_the_window; ++i)
    f.session->board.cards.edit(i * 97, [](CardViewModel& c) { c.remove_confirming = !c.remove_confirming; });
  return sync_outcome(*f.repository, f.unassigned, true, true, "bench", prints.get());
}

void BM_BuildSyncChangesOnTheSyncThread(benchmark::State& state) {
  Fixture& f = fixture();
  const auto prints = std::make_shared<SharedBoardPrints>();
  f.session->board.cards.publish_prints_to(prints);
  for (auto _ : state)
    benchmark::DoNotOptimize(sync_outcome(*f.repository, f.unassigned, true, true, "bench", prints.get()));
}
BENCHMARK(BM_BuildSyncChangesOnTheSyncThread)->Unit(benchmark::kMillisecond);

void BM_PublishSyncChangesOnTheUiThread(benchmark::State& state) {
  Fixture& f = fixture();
  const SyncCompleteCallback publish = make_on_sync_complete(*f.session, f.session->connection.generation());
  std::size_t handed_over = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SyncOutcome outcome;
    std::thread([&] { outcome = changes_outcome(f, static_cast<std::size_t>(state.range(0))); }).join();
    handed_over = outcome.changes->changed.size();
    state.ResumeTiming();
    publish(std::move(outcome));
  }
  state.counters["handed_over"] = static_cast<double>(handed_over);
}
BENCHMARK(BM_PublishSyncChangesOnTheUiThread)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond);

// The archive pass over the board's cards with a store that already holds
// their records (as after an earlier run: loaded from the file a previous
// pass wrote). Each iteration starts from that file, as each start does.
struct ArchiveFixture {
  std::filesystem::path path;
  CardBoard board;
  std::chrono::sys_seconds now = now_seconds();

  ArchiveFixture() : path(fixture().folder / "archive" / "archive_store.json"), board(fixture().session->board.cards) {
    ArchiveStore earlier = ArchiveStore::load(path);
    evaluate_archive_states(board, earlier, now, /*at_startup=*/true);
  }
};

void BM_StartupArchivePass(benchmark::State& state) {
  ArchiveFixture a;
  // The board's states are those of the pass already, as they are when a
  // start finds every card's record.
  for (auto _ : state) {
    state.PauseTiming();
    ArchiveStore store = ArchiveStore::load(a.path);
    state.ResumeTiming();
    evaluate_archive_states(a.board, store, a.now, /*at_startup=*/true);
  }
  state.counters["records"] = static_cast<double>(ArchiveStore::load(a.path).records().size());
}
BENCHMARK(BM_StartupArchivePass)->Unit(benchmark::kMillisecond);

// Reading the file at start-up.
void BM_LoadArchiveStore(benchmark::State& state) {
  ArchiveFixture a;
  for (auto _ : state) benchmark::DoNotOptimize(ArchiveStore::load(a.path));
}
BENCHMARK(BM_LoadArchiveStore)->Unit(benchmark::kMillisecond);

// The pass after a sync with the store on disk: arg 0, cards unchanged since
// the last pass (nothing read or written); arg 1, one card's record changed
// since (every card evaluated and the file written).
void BM_SyncArchivePass(benchmark::State& state) {
  ArchiveFixture a;
  ArchiveStore store = ArchiveStore::load(a.path);
  evaluate_archive_states(a.board, store, a.now, /*at_startup=*/false);
  // Undone, a returned card is marked again by the pass.
  const auto returned = std::ranges::find(a.board, std::string_view("Returned"), &CardViewModel::status);
  if (returned == a.board.end()) std::abort();
  const std::string changed = returned->recipient_name;
  for (auto _ : state) {
    if (state.range(0) != 0) {
      state.PauseTiming();
      store.undo(changed);
      state.ResumeTiming();
    }
    evaluate_archive_states(a.board, store, a.now, /*at_startup=*/false);
  }
}
BENCHMARK(BM_SyncArchivePass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mw

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  mw::install_qt_event_loop();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
