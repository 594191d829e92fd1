/*
 * Checks the filter chips above the board and the buttons that refresh one card or all of them. A
 * chip changes the current mode's filters, and the board is redrawn from them when the session has
 * a window. A refresh goes to a fake client that records the keys it was asked for and can be told
 * to fail; its outcome is written to the board rows, the refresh state kept by card key, or a
 * toast. The checks follow each call directly, without waiting for events.
 */
#include "app/handlers/refresh_handlers.h"

#include <gtest/gtest.h>

#include "app/dashboard/window_rows.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_service_client.h"
#include "tests/app/session_fixture.h"

namespace mw {
namespace {

class ChipToggled : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test::create_window();
    ASSERT_TRUE(window);
    CardViewModel ann = test::board_card("Ann", "", "Delivered");
    ann.set_purpose("Research", std::nullopt);
    CardViewModel order = test::board_card("Dee", "", "Preparing");
    order.is_unassigned = true;
    // The two cards differ in status, and only Ann has a purpose and only Dee is unassigned. That
    // gives the chip row its Research chip and its last one, Unassigned.
    session.board.cards.assign({ann, order});
    update_status_chips(*window, discovery(), session.board.cards);
    apply_filters(*window, session.board.cards, discovery());
    toggled = make_chip_toggled(session);
  }

  DiscoveryState& discovery() { return session.board.dashboard.discovery; }
  const ModeState& mode() { return discovery().current(); }
  std::vector<std::string> chip_labels() const {
    std::vector<std::string> labels;
    for (const StatusChip& chip : window->get_status_chips().rows()) labels.push_back(chip.label);
    return labels;
  }

  std::shared_ptr<MainWindow> window;
  // Without a window until a test gives it one.
  Session session{{}};
  std::function<void(int)> toggled;
};

TEST_F(ChipToggled, StatusChipsToggleAndRedrawTheBoard) {
  session.window = window->as_weak();
  // The handler from SetUp was made while the session had no window, so a new one is made now that
  // it has.
  toggled = make_chip_toggled(session);
  toggled(3);  // "Delivered"
  EXPECT_EQ(mode().status_filters, (std::set<std::string, std::less<>>{"Delivered"}));
  EXPECT_TRUE(window->get_status_chips().rows()[3].selected);
  ASSERT_EQ(window->get_cards().rows().size(), 1u);
  EXPECT_EQ(window->get_cards().rows()[0].recipient_name, "Ann");
  toggled(3);
  EXPECT_TRUE(mode().status_filters.empty());
  EXPECT_EQ(window->get_cards().rows().size(), 2u);

  // Chip 7 is the archive switch: it flips a flag of its own and adds nothing to the status
  // filters.
  toggled(7);
  EXPECT_TRUE(mode().show_archived);
}

TEST_F(ChipToggled, LaterChipsGoByTheirLabel) {
  session.window = window->as_weak();
  toggled = make_chip_toggled(session);
  ASSERT_EQ(chip_labels().back(), "Unassigned");
  ASSERT_EQ(chip_labels()[8], "Research");
  // From chip 8 on the row depends on the cards, so the index is turned into a filter through the
  // label shown there, here Research.
  toggled(8);
  EXPECT_EQ(mode().purpose_filters, (std::set<std::string, std::less<>>{"Research"}));
  toggled(static_cast<int>(chip_labels().size()) - 1);
  EXPECT_EQ(mode().status_filters, (std::set<std::string, std::less<>>{"Unassigned"}));
  EXPECT_EQ(mode().purpose_filters.size(), 1u);

  // A copy, since mode() returns a reference that would follow any change and always compare
  // equal.
  const ModeState before = mode();
  toggled(static_cast<int>(chip_labels().size()));  // past the last chip
  toggled(-1);
  EXPECT_EQ(mode(), before);
}

TEST_F(ChipToggled, TheModeChangesEvenWithoutAWindowExceptForLabelledChips) {
  toggled(0);
  toggled(7);
  // Chips 0 and 7 have fixed meanings and work without a window. Chip 8 needs its label from the
  // window's chip row, which the session cannot reach here, so nothing is set.
  toggled(8);
  EXPECT_EQ(mode().status_filters, (std::set<std::string, std::less<>>{"Preparing"}));
  EXPECT_TRUE(mode().show_archived);
  EXPECT_TRUE(mode().purpose_filters.empty());
}

class RefreshHandlers : public ::testing::Test, protected test::SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window);
    connection.client = client;
    // Two rows share the key Ann, at 0 and 2, with Bo between them, so a refresh by key can be
    // told from one by row.
    test::show_board(*window, session,
                     {test::board_card("Ann", "", "Returned"), test::board_card("Bo", "", "Preparing"),
                      test::board_card("Ann", "", "Returned")});
  }

  // The board's row of card `i`, shown or not.
  const CardData& rows(std::size_t i) const { return *session.board.cards.row(i); }

  std::shared_ptr<test::FakeServiceClient> client = std::make_shared<test::FakeServiceClient>(nullptr);
};

TEST_F(RefreshHandlers, ACardRefreshResetsEveryRowOfItsKeyAndRunsTheArchiveRule) {
  // Row 0 is clicked, but the client is asked once for the key Ann and both of its rows take the
  // result.
  make_card_refresh(session)(0, "");
  EXPECT_EQ(client->refreshed, std::vector<std::string>{"Ann"});
  for (std::size_t i : {0u, 2u}) {
    EXPECT_FALSE(rows(i).refresh_disabled);
    EXPECT_EQ(rows(i).refresh_label, "Refresh");
    EXPECT_FALSE(rows(i).refresh_error);
    EXPECT_EQ(rows(i).archive_state, static_cast<int>(ArchiveState::ToBeArchived));  // returned
  }
  EXPECT_EQ(rows(1).archive_state, 0);
  EXPECT_EQ(session.board.dashboard.refresh.at("Ann").status, RefreshStatus::Idle);

  client->refresh_error = "sync busy";
  make_card_refresh(session)(1, "");
  EXPECT_TRUE(rows(1).refresh_error);
  EXPECT_FALSE(rows(1).refresh_disabled);
  EXPECT_EQ(session.board.dashboard.refresh.at("Bo"),
            (CardRefreshState{RefreshStatus::Failed, std::string("sync busy")}));
  // A single card's failure shows on its own row and in its refresh state; a toast is raised only
  // when refreshing all fails.
  EXPECT_FALSE(window->get_toast_visible());

  make_card_refresh(session)(9, "");  // no row there
  // The two requests are Ann and the failed Bo; an index past the last row never reaches the
  // client.
  EXPECT_EQ(client->refreshed.size(), 2u);
}

TEST_F(RefreshHandlers, RefreshAllEvaluatesEveryCardAndRestoresItsButton) {
  // Row 1 starts as failed, so that the cleared error below is the work of the refresh.
  session.board.cards.edit(1, [](CardViewModel& card) { card.refresh_status = RefreshStatus::Failed; });
  make_refresh_all_clicked(session)();
  EXPECT_EQ(client->refreshed, std::vector<std::string>{"*"});
  EXPECT_EQ(rows(0).archive_state, static_cast<int>(ArchiveState::ToBeArchived));
  EXPECT_FALSE(rows(1).refresh_error);
  EXPECT_EQ(window->get_refresh_all_label(), "Refresh all");
  EXPECT_FALSE(window->get_refresh_all_disabled());

  client->refresh_error = "no network";
  make_refresh_all_clicked(session)();
  EXPECT_EQ(window->get_toast_message(), "no network");
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_FALSE(window->get_toast_has_undo());
  // The button gets its label back and is enabled after a failure too, so the user can try again.
  EXPECT_EQ(window->get_refresh_all_label(), "Refresh all");
  EXPECT_FALSE(window->get_refresh_all_disabled());
}

}  // namespace
}  // namespace mw
