#include "app/startup/first_board.h"

#include <gtest/gtest.h>

#include "app/board/projection.h"
#include "app/session/session.h"
#include "app/session/sync_complete.h"
#include "app/window/main_window.h"
#include "tests/app/window_test_app.h"

namespace mw {
namespace {

// The cards a worker makes of stored cards of these names and statuses.
std::vector<CardViewModel> cards_of(std::vector<std::pair<std::string, std::string>> named) {
  std::vector<CardSnapshot> snapshots;
  for (auto& [name, status] : named)
    snapshots.push_back(CardSnapshot{.card_id = name, .recipient_name = name, .shipment_status = std::move(status)});
  return project_board_cards(std::move(snapshots), "store",
                             std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
}

class FirstBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test::create_window();
    ASSERT_TRUE(window);
    session.window = window->as_weak();
    session.generation = 1;
    window->on_sync_cards_updated(make_on_sync_cards_updated(session));
  }

  std::vector<std::string> board_names() const {
    std::vector<std::string> names;
    for (const CardViewModel& card : session.board) names.push_back(card.recipient_name);
    return names;
  }

  void sync(std::vector<CardViewModel> cards) {
    make_on_sync_complete(session, session.generation)(SyncOutcome{.cards = std::move(cards), .status = 2});
  }

  std::shared_ptr<MainWindow> window;
  Session session{{}};
};

// A returned card is marked for archiving by a sync's pass, and archived at
// once by the start-up pass.
TEST_F(FirstBoard, TheStoredCardsBecomeTheBoardWithTheStartUpArchivePass) {
  make_on_first_board(session, 1)({.cards = cards_of({{"Ada", "Delivered"}, {"Bo", "Returned"}})});
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(session.board[1].archive_state, ArchiveState::Archived);
  EXPECT_EQ(window->get_cards().rows().size(), 1u);  // the archived card is hidden
  EXPECT_EQ(window->get_hidden_archived_count(), 1);

  // The client's first sync result replaces it, as it always did.
  sync(cards_of({{"Ada", "Delivered"}, {"Cy", "Delivered"}}));
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Cy"}));
}

TEST_F(FirstBoard, ASyncResultThatLandedFirstIsNotOverwritten) {
  sync(cards_of({{"Ada", "Delivered"}, {"Bo", "Returned"}}));
  ASSERT_EQ(session.board[1].archive_state, ArchiveState::ToBeArchived);

  make_on_first_board(session, 1)({.cards = cards_of({{"Old", "Delivered"}})});
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(window->get_cards().rows().size(), 1u);
  // The start-up pass still ran once, over the newer board.
  EXPECT_EQ(session.board[1].archive_state, ArchiveState::Archived);
  EXPECT_EQ(session.dashboard.archive.state_of("Bo"), ArchiveState::Archived);
}

TEST_F(FirstBoard, AReplacedClientsStoredCardsAreDropped) {
  const FirstBoardCallback replaced = make_on_first_board(session, 1);
  session.generation = 2;  // a settings save connected another client
  replaced({.cards = cards_of({{"Old", "Delivered"}})});
  EXPECT_TRUE(session.board.empty());
  EXPECT_TRUE(window->get_cards().rows().empty());
}

TEST_F(FirstBoard, StoredCardsForAGoneWindowAreDropped) {
  const FirstBoardCallback on_first_board = make_on_first_board(session, 1);
  window.reset();
  on_first_board({.cards = cards_of({{"Ada", "Delivered"}})});
  EXPECT_TRUE(session.board.empty());
}

}  // namespace
}  // namespace mw
