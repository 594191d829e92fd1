// Completing view models from the local store: return flags, issue links
// and notes.
#include "app/dashboard/card_details.h"

#include <gtest/gtest.h>

#include "service/db/repository.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

// Tests the two functions that complete view models from the store, using a fresh SQLite file for
// each test. SetUp stores one product, the cards Anna and Bob, and issue number 42 for Anna; each
// test adds its units or notes, then passes a vector of view models that is filled in place.
class CardDetails : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    ASSERT_TRUE(opened);
    repo = *opened;
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p", .name = "Headset"}));
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Anna"}));
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Bob"}));
    ASSERT_TRUE(repo->set_card_issue_number("Anna", 42));
  }
  void unit(const std::string& serial, const std::string& state, std::optional<std::string> card) {
    ASSERT_TRUE(repo->upsert_serial_instance(
        SerialInstance{.serial_id = serial, .product_id = "p", .state = state, .assigned_card_id = card}));
  }
  // Every view model gets package_id "Anna", whatever serials it lists, so each stands for the
  // same stored card with a different set of units.
  CardViewModel card_with(std::vector<std::string> serials) {
    CardViewModel vm = CardViewModel::make("Anna", "Anna", "Delivered", std::nullopt, {});
    vm.package_id = "Anna";
    for (const auto& s : serials) vm.product_refs.push_back(ProductRef{.product_id = "p", .serial_id = s});
    return vm;
  }

  // Declared before repo and so destroyed after it: the fixture lets go of the database before the
  // temporary directory goes.
  test::TempEnv env;
  std::shared_ptr<SqliteRepository> repo;
};

TEST_F(CardDetails, ReturnFlagsAndIssueLink) {
  unit("R1", "Returned", "Anna");
  unit("D1", "Delivered", "Anna");
  unit("R2", "Return Underway", "Anna");
  unit("X1", "Assigned", "Bob");
  // In order: one unit back and one still delivered, which warns; all back; one back and one on
  // its way, which does not warn; and a list with Bob's unit and a serial that is not stored.
  std::vector<CardViewModel> cards = {card_with({"R1", "D1"}), card_with({"R1"}), card_with({"R1", "R2"}),
                                      card_with({"D1", "X1", "nope"})};
  fill_card_issue_links(cards, *repo);
  EXPECT_TRUE(cards[0].partial_return_warning);
  EXPECT_FALSE(cards[1].partial_return_warning);
  EXPECT_FALSE(cards[2].partial_return_warning);
  EXPECT_FALSE(cards[0].has_unassigned_units);
  EXPECT_TRUE(cards[3].has_unassigned_units);
  EXPECT_EQ(cards[0].github_issue_url, "https://github.com/Harbrook/lumet-dispatch/issues/42");

  // A link already present wins over the stored issue number, so filling the same cards twice is
  // harmless to it.
  cards[0].github_issue_url = "https://example.org/kept";
  fill_card_issue_links(cards, *repo);
  EXPECT_EQ(cards[0].github_issue_url, "https://example.org/kept");
}

TEST_F(CardDetails, NotesNewestFirst) {
  ASSERT_TRUE(repo->insert_note("Anna", Note{.note_date = "2024-03-04", .content = "first"}));
  ASSERT_TRUE(repo->insert_note("Anna", Note{.note_date = "2024-03-05", .content = "second", .author = "octo"}));
  std::vector<CardViewModel> cards = {card_with({})};
  // The time is noon UTC on 2024-03-05, so the note dated the day before reads "1d ago". That note
  // was stored without an author and is shown as "You".
  attach_card_notes(cards, *repo, 1709640000);
  ASSERT_EQ(cards[0].notes.size(), 2u);
  EXPECT_EQ(cards[0].notes[0].content, "second");
  EXPECT_EQ(cards[0].notes[1].author, "You");
  EXPECT_EQ(cards[0].notes[1].relative_time, "1d ago");
}

}  // namespace
}  // namespace mw
