#include "app/handlers/archive_handlers.h"

#include <gtest/gtest.h>
#include <QTest>

#include "tests/app/board/test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

CardViewModel card(std::string name, std::string status = "Delivered") {
  return test::board_card(name, name, std::move(status));
}

class ArchiveHandlers : public ::testing::Test, protected test::SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window);
    session.board.dashboard.archive = ArchiveStore::load(store_path());
  }

  std::filesystem::path store_path() const { return env.root() / "archive_store.json"; }

  void show(std::vector<CardViewModel> cards) { test::show_board(*window, session, std::move(cards)); }

  std::vector<int> states() const {
    std::vector<int> out;
    for (const CardViewModel& card : session.board.cards) out.push_back(static_cast<int>(card.archive_state));
    return out;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> names;
    for (const CardData& row : window->get_cards().rows()) names.push_back(row.recipient_name);
    return names;
  }
  ArchiveRecord record(const std::string& key) const {
    const auto& records = session.board.dashboard.archive.records();
    const auto it = records.find(key);
    return it == records.end() ? ArchiveRecord{} : it->second;
  }

  test::TempEnv env;
  std::vector<std::string>& undo = session.board.archive_undo;
};

TEST_F(ArchiveHandlers, ArchiveArchiveNowAndUndoMoveEveryRowOfTheKeyTogether) {
  show({card("Ann"), card("Bo"), card("Ann")});
  make_card_archive(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(record("Ann").state, ArchiveState::ToBeArchived);
  EXPECT_EQ(session.board.dashboard.archive.records().size(), 1u);
  EXPECT_EQ(undo, (std::vector<std::string>{"Ann"}));
  EXPECT_EQ(window->get_toast_message(), "Archived Ann. Undo?");
  EXPECT_TRUE(window->get_toast_has_undo());
  EXPECT_FALSE(window->get_toast_is_warning());
  EXPECT_TRUE(std::filesystem::exists(store_path()));  // the store saved itself

  // The board still shows both rows (waiting to be archived); archive now hides them.
  ASSERT_EQ(shown().size(), 3u);
  make_card_archive_now(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{2, 0, 2}));
  EXPECT_EQ(record("Ann").state, ArchiveState::Archived);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Bo"}));

  make_toast_undo(session)();
  EXPECT_EQ(states(), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(record("Ann"), ArchiveRecord{});
  EXPECT_TRUE(undo.empty());
  EXPECT_FALSE(window->get_toast_visible());
  EXPECT_FALSE(window->get_toast_has_undo());
  EXPECT_EQ(shown().size(), 3u);

  // A second Undo only hides the toast and redraws.
  window->set_toast_visible(true);
  make_toast_undo(session)();
  EXPECT_FALSE(window->get_toast_visible());
  EXPECT_EQ(record("Ann"), ArchiveRecord{});
}

TEST_F(ArchiveHandlers, ArchiveNowWithoutAWaitingRecordMarksTheRowsButLeavesTheStore) {
  show({card("Ann", "Preparing")});
  make_card_archive_now(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{2}));
  EXPECT_EQ(session.board.dashboard.archive.state_of("Ann"), ArchiveState::Active);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(undo, (std::vector<std::string>{"Ann"}));
}

TEST_F(ArchiveHandlers, UnarchiveThenUndoResetsTheCardArchivedLast) {
  show({card("Ann")});
  make_card_archive(session)(0, "");
  make_card_unarchive(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{0}));
  EXPECT_TRUE(record("Ann").manual_unarchive_override);
  EXPECT_EQ(window->get_toast_message(), "Unarchived Ann");
  EXPECT_FALSE(window->get_toast_has_undo());
  EXPECT_EQ(undo, (std::vector<std::string>{"Ann"}));  // unarchive leaves it

  make_toast_undo(session)();
  EXPECT_EQ(record("Ann"), ArchiveRecord{});  // the override is gone too
}

TEST_F(ArchiveHandlers, ARowIndexWithoutARowDoesNothing) {
  show({card("Ann")});
  for (int index : {-1, 1, 7}) {
    make_card_archive(session)(index, "");
    make_card_unarchive(session)(index, "");
  }
  EXPECT_EQ(states(), (std::vector<int>{0}));
  EXPECT_TRUE(undo.empty());
  EXPECT_FALSE(window->get_toast_visible());
  EXPECT_FALSE(std::filesystem::exists(store_path()));
}

TEST_F(ArchiveHandlers, AnEmptyKeyLeavesNothingBetweenTheToastsWords) {
  show({card("")});
  make_card_archive(session)(0, "");
  EXPECT_EQ(window->get_toast_message(), "Archived . Undo?");
}

TEST_F(ArchiveHandlers, ShowArchivedTogglesTheCurrentModeEvenWithoutAWindow) {
  show({card("Ann"), card("Bo")});
  make_card_archive_now(session)(0, "");  // nothing waiting: rows say archived
  make_card_archive(session)(0, "");      // Bo, now first on the board
  make_card_archive_now(session)(0, "");
  ASSERT_TRUE(shown().empty());

  make_toggle_show_archived(session)();
  EXPECT_TRUE(session.board.dashboard.discovery.current().show_archived);
  EXPECT_EQ(shown().size(), 2u);

  session.window = WeakWindow{};
  make_toggle_show_archived(session)();
  EXPECT_FALSE(session.board.dashboard.discovery.current().show_archived);
}

}  // namespace
}  // namespace mw
