/*
 * Tests how results from other threads reach the window, and how the archive rule marks a board's
 * rows. The pending-count callback holds the window weakly and posts its value, so a count lands
 * only once the UI thread has run its tasks, and is dropped if the window has gone. The archive
 * test needs no window: it calls the rule directly on a board and an empty store.
 */
#include "app/session/sync_results.h"
#include "app/board/card_rows.h"

#include "app/board/card_board.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/board/card_factory.h"
#include "tests/app/window_test_app.h"

namespace mw {
namespace {

using std::chrono::sys_seconds;
// A fixed time keeps the archive rule's outcome independent of the clock.
constexpr sys_seconds kNow{std::chrono::seconds{1'800'000'000}};

CardViewModel row(std::string name, std::string status) {
  return test::make_card("", std::move(name), std::move(status), std::nullopt, {});
}

std::vector<std::string> names_of(const CardBoard& board) {
  std::vector<std::string> names;
  for (const CardViewModel& card : board) names.push_back(card.recipient_name);
  return names;
}

TEST(SyncResults, PendingCountPostedFromAnotherThreadReachesTheWindow) {
  auto window = test::create_window();
  ASSERT_TRUE(window);
  actions::PendingCountCallback on_pending_count =
      make_on_pending_count(WeakWindow(window.get(), std::this_thread::get_id()));
  // Joining first means the callback has already returned when the count is read, so the 0 below
  // shows that it posts rather than sets.
  std::thread flusher([&] { on_pending_count(7); });
  flusher.join();
  EXPECT_EQ(window->get_pending_edit_count(), 0);  // not before the UI thread runs the task
  test::settle();
  EXPECT_EQ(window->get_pending_edit_count(), 7);
}

TEST(SyncResults, PendingCountForAGoneWindowIsDropped) {
  auto window = test::create_window();
  ASSERT_TRUE(window);
  actions::PendingCountCallback on_pending_count =
      make_on_pending_count(WeakWindow(window.get(), std::this_thread::get_id()));
  // The window must go before the callback runs, so that the posted task has nothing to lock.
  window.reset();
  on_pending_count(3);
  test::settle();  // the task finds no window and does nothing
}

TEST(SyncResults, TheArchiveRuleRunsOverEveryRowOfTheBoard) {
  // The board shows only "Ada" (filtered); all_cards still holds both.
  CardBoard all_cards({row("Ada", "Delivered"), row("Bo", "Returned")});
  ArchiveStore archive;
  evaluate_archive_states(all_cards, archive, kNow, /*at_startup=*/false);
  EXPECT_EQ(names_of(all_cards), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(all_cards[0].archive_state, ArchiveState::Active);
  EXPECT_EQ(all_cards[1].archive_state, ArchiveState::ToBeArchived);
  // The new state is recorded in the store under the recipient's name as well as on the row.
  EXPECT_EQ(archive.state_of("Bo"), ArchiveState::ToBeArchived);
}

}  // namespace
}  // namespace mw
