/*
 * Runs the archive, archive-now, unarchive, undo and show-archived handlers against a real window
 * and board, and checks three places that can differ: the archive state on the board's rows, the
 * records in the archive store, and the rows the window shows. A test puts cards on the board,
 * runs a handler, then reads each place back. The session's undo list ties the calls together:
 * archiving puts a key there and undo takes it out, so the order of calls within a test matters.
 * The store is loaded from a temporary path, which exists as a file only once a handler has
 * changed something.
 */
#include "app/handlers/archive_handlers.h"

#include <gtest/gtest.h>
#include <QTest>

#include <functional>
#include <map>

#include "app/handlers/sidebar_handlers.h"
#include "tests/app/board/test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

// The name serves as both identifying arguments, so two cards built from one name count as the
// same card to the archive handlers.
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

  // Reads every row of the board, hidden ones too, in board order. In the checks below 0 goes with
  // an active card, 1 with one waiting to be archived and 2 with an archived one.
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
  // A key without a record gives a default record, so comparing with ArchiveRecord{} holds both
  // for a reset record and for one that was never made.
  ArchiveRecord record(const std::string& key) const {
    const auto& records = session.board.dashboard.archive.records();
    const auto it = records.find(key);
    return it == records.end() ? ArchiveRecord{} : it->second;
  }

  test::TempEnv env;
  // A reference into the session, so it shows what the handlers did to the list without being read
  // again.
  std::vector<std::string>& undo = session.board.archive_undo;
};

TEST_F(ArchiveHandlers, ArchiveArchiveNowAndUndoMoveEveryRowOfTheKeyTogether) {
  show({card("Ann"), card("Bo"), card("Ann")});
  // The empty key leaves the choice to the row index, here the first Ann.
  make_card_archive(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(record("Ann").state, ArchiveState::ToBeArchived);
  // Two rows changed, but they share one key and so one record.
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
  // Undo goes straight back to 0; it does not step from archived to waiting.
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
  // The store archives only a record that is already waiting. Ann has none, so her row says 2
  // while the store still calls her active.
  EXPECT_EQ(session.board.dashboard.archive.state_of("Ann"), ArchiveState::Active);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(undo, (std::vector<std::string>{"Ann"}));
}

TEST_F(ArchiveHandlers, UnarchiveThenUndoResetsTheCardArchivedLast) {
  show({card("Ann")});
  make_card_archive(session)(0, "");
  make_card_unarchive(session)(0, "");
  EXPECT_EQ(states(), (std::vector<int>{0}));
  // Unarchiving leaves a record with the override set, which is why the undo below still has
  // something to reset.
  EXPECT_TRUE(record("Ann").manual_unarchive_override);
  EXPECT_EQ(window->get_toast_message(), "Unarchived Ann");
  EXPECT_FALSE(window->get_toast_has_undo());
  EXPECT_EQ(undo, (std::vector<std::string>{"Ann"}));  // unarchive leaves it

  make_toast_undo(session)();
  EXPECT_EQ(record("Ann"), ArchiveRecord{});  // the override is gone too
}

// The chips count the whole board: every change that moves a card from one
// chip to another shows in their counts at once, and a board the chips empty
// says so.
TEST_F(ArchiveHandlers, ChipCountsFollowEveryChangeThatMovesACard) {
  std::vector<CardViewModel> cards = {card("Ann"), card("Bo"), card("Cy", "Preparing")};
  for (CardViewModel& c : cards) {
    // The id equals the name, so the Purpose step below can address Bo by "Bo".
    test::set_recipient_id(c, c.recipient_name);
    c.set_purpose("Demo", "#336699");
  }
  show(std::move(cards));
  session.board.redraw();
  // Chips at zero are left out, so an expected map names just the chips that count a card, and a
  // chip that drops to zero must vanish from it.
  const auto counts = [&] {
    std::map<std::string, int> by_label;
    for (const StatusChip& chip : window->get_status_chips().rows())
      if (chip.count > 0) by_label[chip.label] = chip.count;
    return by_label;
  };
  using Counts = std::map<std::string, int>;
  // Each card counts once under its status and once under its purpose: 2 + 1 statuses, 3 purposes.
  ASSERT_EQ(counts(), (Counts{{"Delivered", 2}, {"Preparing", 1}, {"Demo", 3}}));

  // The steps build on one another and cannot be reordered. Archiving Ann, for example, takes
  // Delivered from 2 to 1 and Demo from 3 to 2, and adds 1 to Show archived.
  const struct {
    const char* change;
    std::function<void()> make;
    Counts after;
  } steps[] = {
      {"Archive Now",
       [&] { make_card_archive_now(session)(0, "Ann"); },
       {{"Delivered", 1}, {"Preparing", 1}, {"Show archived", 1}, {"Demo", 2}}},
      {"another Archive Now",
       [&] { make_card_archive_now(session)(-1, "Cy"); },
       {{"Delivered", 1}, {"Show archived", 2}, {"Demo", 1}}},
      {"a Purpose",
       [&] { make_sidebar_save_purpose(session)("Bo", "Work"); },
       {{"Delivered", 1}, {"Show archived", 2}, {"Work", 1}}},
      {"an unarchive",
       [&] { make_card_unarchive(session)(-1, "Cy"); },
       {{"Delivered", 1}, {"Preparing", 1}, {"Show archived", 1}, {"Demo", 1}, {"Work", 1}}},
      {"an undo",
       [&] {
         // Archiving Bo and undoing it must give the counts of the step before, with Ann still
         // archived.
         make_card_archive_now(session)(-1, "Bo");
         make_toast_undo(session)();
       },
       {{"Delivered", 1}, {"Preparing", 1}, {"Show archived", 1}, {"Demo", 1}, {"Work", 1}}},
  };
  for (const auto& step : steps) {
    step.make();
    EXPECT_EQ(counts(), step.after) << step.change;
  }

  EXPECT_FALSE(window->get_filters_hide_all_cards());
  // No card has this status, so choosing it hides the whole board.
  session.board.dashboard.discovery.toggle_status("Returned");
  session.board.redraw();
  EXPECT_TRUE(window->get_cards().rows().empty());
  EXPECT_TRUE(window->get_filters_hide_all_cards());
}

TEST_F(ArchiveHandlers, ARowIndexWithoutARowDoesNothing) {
  show({card("Ann")});
  // With one card, 1 is the first index past the end.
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

  // The mode belongs to the session, so it must flip even when there is no window left to redraw.
  session.window = WeakWindow{};
  make_toggle_show_archived(session)();
  EXPECT_FALSE(session.board.dashboard.discovery.current().show_archived);
}

}  // namespace
}  // namespace mw
