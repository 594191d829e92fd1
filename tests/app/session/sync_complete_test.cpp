/*
 * Feeds hand-built sync outcomes to the callback from make_on_sync_complete and checks what
 * reaches the window and the session's board. Most tests go through run_sync, which projects
 * snapshots into cards, marks each as changed and returns what the callback logged. Tests that
 * need the database call use_repo first; without it an outcome carries no pending count. The last
 * two tests keep a callback while its window or its client generation goes away, and expect its
 * result to be dropped.
 */
#include "app/session/sync_complete.h"

#include <gtest/gtest.h>

#include "app/board/projection.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "service/db/repository.h"
#include "tests/app/projected_cards.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

// The name serves as card id and recipient name alike, so tests can look up cards, edits and
// recipients by the same short text.
CardSnapshot snapshot(std::string name, std::string status) {
  return CardSnapshot{.card_id = name, .recipient_name = name, .shipment_status = std::move(status)};
}

class SyncComplete : public test::DbTest, protected test::SessionFixture {
 protected:
  // The config has to be set here because use_repo dereferences it. The cards-updated handler is
  // connected as well, since the tests expect its log line and raise it themselves.
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    connection.config = AppConfig{.shopify_store_slug = "store"};
    window->on_sync_cards_updated(make_on_sync_cards_updated(session));
  }

  // The session's client as one with the test's store.
  void use_repo() { connection.use_store(repo, *connection.config); }

  // Reads the session's whole board, not the rows the window shows.
  std::vector<std::string> all_card_names() const {
    std::vector<std::string> names;
    for (const CardViewModel& card : session.board.cards) names.push_back(card.recipient_name);
    return names;
  }

  // The cards the sync thread makes of the snapshots.
  static std::vector<CardViewModel> cards_of(std::vector<CardSnapshot> snapshots) {
    return test::project_board_cards(
        std::move(snapshots), "store",
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
  }

  // Hands the callback an outcome as the sync thread builds it: the count
  // comes with the store (see SyncOutcomes in the live tests).
  std::string run_sync(std::vector<CardSnapshot> snapshots, std::int32_t status) {
    // The callback is made anew with the current generation on each run, so results sent through
    // here are never stale.
    SyncCompleteCallback on_sync_complete = make_on_sync_complete(session, connection.generation);
    std::optional<std::int32_t> count;
    // With no worker the count stays empty, which is different from zero: an empty count leaves
    // the window's number alone. A failed read counts as zero.
    if (connection.worker) count = static_cast<std::int32_t>(repo->count_pending_edits().value_or(0));
    // The capture surrounds the callback alone, so the returned text holds nothing logged while
    // the cards were being built.
    testing::internal::CaptureStderr();
    on_sync_complete(SyncOutcome{
        .changes = test::every_card_changed(cards_of(std::move(snapshots))), .status = status, .pending_count = count});
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(SyncComplete, ASyncFillsTheWindowAndTheWholeBoard) {
  use_repo();
  // This one queued edit is the count of 1 expected in the window below.
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "Ada", "note", "{}"));
  const std::string log = run_sync({snapshot("Ada", "Delivered"), snapshot("Bo", "Returned")}, 3);

  EXPECT_NE(log.find("[on_sync_complete] snapshots=2 new_cards=2 existing_w_cards=0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[on_sync_cards_updated] reading w.get_cards() count="), std::string::npos) << log;
  EXPECT_EQ(window->get_connection_status(), 3);
  EXPECT_EQ(window->get_pending_edit_count(), 1);
  EXPECT_EQ(all_card_names(), (std::vector<std::string>{"Ada", "Bo"}));
  // Index 1 is Bo, whose "Returned" status is what makes the card due for archiving.
  EXPECT_EQ(session.board.cards[1].archive_state, ArchiveState::ToBeArchived);
  EXPECT_GT(window->get_status_chips().rows().size(), 0u);

  // A raise without a sync (the debug bridge) keeps the whole board.
  window->invoke_sync_cards_updated();
  EXPECT_EQ(all_card_names(), (std::vector<std::string>{"Ada", "Bo"}));
}

TEST_F(SyncComplete, AnEmptySyncEmptiesTheBoardAndLeavesTheCountWithoutADatabase) {
  // use_repo is not called, so both outcomes lack a count and this 5 has to survive them.
  window->set_pending_edit_count(5);
  run_sync({snapshot("Ada", "Delivered")}, 2);
  // The second sync needs a card to remove; it is also the existing_w_cards=1 in the log.
  ASSERT_EQ(session.board.cards.size(), 1u);

  const std::string log = run_sync({}, 4);
  EXPECT_NE(log.find("[on_sync_complete] snapshots=0 new_cards=0 existing_w_cards=1\n"), std::string::npos) << log;
  EXPECT_TRUE(session.board.cards.empty());
  EXPECT_TRUE(window->get_cards().rows().empty());
  EXPECT_EQ(window->get_connection_status(), 4);
  EXPECT_EQ(window->get_pending_edit_count(), 5);  // no database shared: untouched
}

TEST_F(SyncComplete, AnOpenSidebarIsReloadedAfterTheBoard) {
  use_repo();
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "Ada", .purpose = "Research"}));
  window->set_sidebar_recipient_id("Ada");
  // The marker differs from the stored "Research", so the field shows whether a reload took place.
  window->set_sidebar_purpose("stale");

  // Closed: left alone.
  run_sync({snapshot("Ada", "Delivered")}, 3);
  EXPECT_EQ(window->get_sidebar_purpose(), "stale");

  window->set_sidebar_visible(true);
  run_sync({snapshot("Ada", "Delivered")}, 3);
  EXPECT_EQ(window->get_sidebar_purpose(), "Research");
  EXPECT_TRUE(window->get_sidebar_visible());

  // Open without a recipient: nothing is read, so nothing is logged.
  window->set_sidebar_recipient_id("");
  EXPECT_EQ(run_sync({snapshot("Ada", "Delivered")}, 3).find("[sidebar]"), std::string::npos);

  // Open without a database shared yet: nothing to reload from.
  window->set_sidebar_recipient_id("Ada");
  window->set_sidebar_purpose("stale");
  // The store still holds "Research" at this point; only the connection to it is gone, so an
  // unchanged marker proves that nothing was read.
  connection.worker.reset();
  run_sync({snapshot("Ada", "Delivered")}, 3);
  EXPECT_EQ(window->get_sidebar_purpose(), "stale");
}

TEST_F(SyncComplete, AResultForAGoneWindowIsDropped) {
  SyncCompleteCallback on_sync_complete = make_on_sync_complete(session, connection.generation);
  // The callback was made while the window existed and now outlives it. The session remains, so
  // its board can still show that no card arrived.
  window.reset();
  on_sync_complete(
      SyncOutcome{.changes = test::every_card_changed(cards_of({snapshot("Ada", "Delivered")})), .status = 3});
  EXPECT_TRUE(session.board.cards.empty());
}

TEST_F(SyncComplete, AResultOfAReplacedClientIsDropped) {
  SyncCompleteCallback replaced = make_on_sync_complete(session, connection.generation);
  // The callback above holds the earlier generation and no longer matches, so neither its card nor
  // its status 3 may arrive. The run_sync further down picks up the new number and is accepted.
  ++connection.generation;
  replaced(SyncOutcome{.changes = test::every_card_changed(cards_of({snapshot("Ada", "Delivered")})), .status = 3});
  EXPECT_TRUE(session.board.cards.empty());
  EXPECT_EQ(window->get_connection_status(), 0);
  run_sync({snapshot("Bo", "Delivered")}, 2);
  EXPECT_EQ(all_card_names(), (std::vector<std::string>{"Bo"}));
}

}  // namespace
}  // namespace mw
