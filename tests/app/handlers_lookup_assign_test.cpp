/*
 * Checks what picking a unit in the lookup dialog, and forcing one onto a card, does to the stored
 * unit, the card's references and squares, the queued edits and the dialog. SetUp opens the lookup
 * on Ann's card with the lens product expanded, so a test adds its units and then calls select or
 * force. A pick that goes through closes the dialog and clears the expanded product, while a
 * refused one leaves both as they were. Tests that pick again after a success therefore reopen the
 * lookup first.
 */
#include <gtest/gtest.h>

#include "tests/app/handlers_lookup_fixture.h"

namespace mw {
namespace {

class LookupAssign : public test::LookupTest {
 protected:
  void SetUp() override {
    test::LookupTest::SetUp();
    add_product("p-lens", "Lens");
    // Ann's card gets a third argument and Bo's does not: a pick for Ann queues card edits, one
    // for Bo queues none.
    add_board_card("c-ann", "Ann", 41);
    add_board_card("c-bo", "Bo");
    open_lookup_on("c-ann", 0);
    window->set_lookup_expanded_product_id("p-lens");
  }

  void select(const std::string& serial) { make_lookup_unit_selected(session)(serial, "p-lens", ""); }
  void force(const std::string& serial) { make_lookup_unit_force_reassign(session)(serial, "p-lens", ""); }
  bool dialog_untouched() {
    return window->get_lookup_modal_open() && window->get_lookup_expanded_product_id() == "p-lens";
  }
};

TEST_F(LookupAssign, AnAvailableUnitGoesOnTheCardWithItsIssueEdits) {
  add_unit("L-1", "p-lens", "Available", std::nullopt, 7);
  window->set_detail_product_id("p-lens");
  select("L-1");

  EXPECT_EQ(unit("L-1")->state, "Assigned");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{"p-lens", "L-1", "Lens"}}));
  EXPECT_EQ(stored_card("c-ann").product_names, (std::vector<std::string>{"Lens"}));
  EXPECT_EQ(queued(), (std::vector<std::string>{"L-1 UpdateUnitState", "c-ann UpdateCardBody",
                                                "c-ann UpdateCardTitle"}));
  EXPECT_EQ(window->get_pending_edit_count(), 1);  // counted before the card edits
  EXPECT_EQ(square_ids("c-ann"), (std::vector<std::string>{"L-1"}));
  ASSERT_EQ(window->get_detail_units().rows().size(), 1u);
  EXPECT_EQ(window->get_detail_units().rows()[0].assigned_card_name, "Ann");
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");

  // Picking it again adds nothing twice.
  open_lookup_on("c-ann", 0);
  select("L-1");
  EXPECT_EQ(refs_of("c-ann").size(), 1u);
  EXPECT_EQ(stored_card("c-ann").product_names.size(), 1u);
  EXPECT_FALSE(window->get_lookup_modal_open());
}

TEST_F(LookupAssign, TheCardKeyFallsBackToTheRowIndex) {
  add_unit("L-1", "p-lens", "Available");
  // With an empty card id the row decides. Row 1 is the second card SetUp added, so the unit lands
  // on c-bo.
  open_lookup_on("", 1);
  select("L-1");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-bo");
  EXPECT_TRUE(queued().empty());  // no issues anywhere

  add_unit("L-2", "p-lens", "Available");
  open_lookup_on("", 7);  // no key at all: nothing is stored
  select("L-2");
  EXPECT_EQ(unit("L-2")->state, "Available");
  EXPECT_TRUE(window->get_lookup_modal_open());
}

TEST_F(LookupAssign, AReturnedUnitMovesWithoutAPromptAndTheOtherCardLosesItsSquare) {
  add_unit("L-1", "p-lens", "Available");
  open_lookup_on("c-bo", 1);
  select("L-1");
  ASSERT_EQ(square_ids("c-bo"), (std::vector<std::string>{"L-1"}));
  // The unit stays on Bo's card but is now Returned, which lets the next pick take it; an Assigned
  // unit there would be refused. The move changes the card and keeps the state.
  ASSERT_TRUE(repo->set_serial_state("L-1", "Returned", std::string("c-bo"), std::nullopt));

  open_lookup_on("c-ann", 0);
  select("L-1");
  EXPECT_EQ(unit("L-1")->state, "Returned");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(square_ids("c-ann"), (std::vector<std::string>{"L-1"}));
  // Bo's stored card still names the unit; its square is rebuilt from it, dimmed.
  EXPECT_EQ(refs_of("c-bo").size(), 1u);
  ASSERT_EQ(session.all_cards.at(1).item_squares.size(), 1u);
  EXPECT_TRUE(session.all_cards.at(1).item_squares[0].is_dimmed);
}

TEST_F(LookupAssign, AUnitOnAnotherCardOrMissingOnlyLogs) {
  add_unit("L-1", "p-lens", "Assigned", "c-bo");
  select("L-1");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-bo");
  EXPECT_TRUE(dialog_untouched());
  select("NOPE");
  EXPECT_TRUE(dialog_untouched());
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(refs_of("c-ann").empty());
}

TEST_F(LookupAssign, ForcingMovesAnyUnitWithoutCardIssueEdits) {
  add_unit("L-1", "p-lens", "Delivered", "c-bo");
  window->set_detail_product_id("p-lens");
  force("L-1");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(unit("L-1")->state, "Delivered");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{"p-lens", "L-1", "Lens"}}));
  EXPECT_TRUE(queued().empty());  // the unit has no issue; no card edits
  // The detail product is set, so a refresh would have filled these rows as it does after select;
  // forcing leaves them empty.
  EXPECT_TRUE(window->get_detail_units().rows().empty());
  EXPECT_FALSE(window->get_lookup_modal_open());

  open_lookup_on("c-ann", 0);
  // The successful force cleared the expanded product, and dialog_untouched compares against it,
  // so it has to be set again.
  window->set_lookup_expanded_product_id("p-lens");
  force("NOPE");
  EXPECT_TRUE(dialog_untouched());
}

TEST_F(LookupAssign, NothingWithoutAConfiguration) {
  add_unit("L-1", "p-lens", "Available");
  worker.reset();
  // Both callbacks are made after the worker is gone, and neither may change the unit or close the
  // dialog.
  make_lookup_unit_selected(session)("L-1", "p-lens", "");
  make_lookup_unit_force_reassign(session)("L-1", "p-lens", "");
  EXPECT_EQ(unit("L-1")->state, "Available");
  EXPECT_TRUE(dialog_untouched());
}

}  // namespace
}  // namespace mw
