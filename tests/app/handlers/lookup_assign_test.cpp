/*
 * Drives the two handlers that put a serial-numbered unit on the card the lookup dialog was opened
 * for: a plain select and a forced reassign. Each test stores units and cards, opens the dialog,
 * calls a handler, then reads back the store, the queued issue edits and the window. A plain
 * select leaves a unit assigned to another card alone, while forcing takes it over. A successful
 * call closes the dialog and clears its expanded product, so a test has to open it again before
 * the next pick.
 */
#include <gtest/gtest.h>

#include "tests/app/handlers/lookup_fixture.h"

namespace mw {
namespace {

class LookupAssign : public test::LookupTest {
 protected:
  // This override hides the fixture's SetUp, so the base has to be called explicitly, before
  // anything here uses what it prepares.
  void SetUp() override {
    test::LookupTest::SetUp();
    add_product("p-lens", "Lens");
    // Ann's card has issue 41 and Bo's has none, so by default only changes to Ann's card queue
    // card edits.
    add_board_card("c-ann", "Ann", 41);
    add_board_card("c-bo", "Bo");
    open_lookup_on("c-ann", 0);
    window->set_lookup_expanded_product_id("p-lens");
  }

  void select(const std::string& serial) { make_lookup_unit_selected(session)(serial, "p-lens", ""); }
  void force(const std::string& serial) { make_lookup_unit_force_reassign(session)(serial, "p-lens", ""); }
  // Success closes the dialog and empties the expanded product, so both still being in place shows
  // that the handler stopped early.
  bool dialog_untouched() {
    return window->get_lookup_modal_open() && window->get_lookup_expanded_product_id() == "p-lens";
  }
};

TEST_F(LookupAssign, AnAvailableUnitGoesOnTheCardWithItsIssueEdits) {
  // The 7 is the unit's own issue number; without it no UpdateUnitState edit would be queued.
  add_unit("L-1", "p-lens", "Available", std::nullopt, 7);
  window->set_detail_product_id("p-lens");
  select("L-1");

  EXPECT_EQ(unit("L-1")->state, "Assigned");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{"p-lens", "L-1", "Lens"}}));
  EXPECT_EQ(stored_card("c-ann").product_names, (std::vector<std::string>{"Lens"}));
  EXPECT_EQ(queued(),
            (std::vector<std::string>{"p-lens/L-1 UpdateUnitState", "c-ann UpdateCardBody", "c-ann UpdateCardTitle"}));
  EXPECT_EQ(window->get_pending_edit_count(), 1);  // counted before the card edits
  EXPECT_EQ(square_ids("c-ann"), (std::vector<std::string>{"p-lens/L-1"}));
  ASSERT_EQ(window->get_detail_units().rows().size(), 1u);
  EXPECT_EQ(window->get_detail_units().rows()[0].assigned_card_name, "Ann");
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");

  // Picking it again adds nothing twice.
  open_lookup_on("c-ann", 0);
  // L-1 is now Assigned, but to this same card, so a plain select still goes through and closes
  // the dialog.
  select("L-1");
  EXPECT_EQ(refs_of("c-ann").size(), 1u);
  EXPECT_EQ(stored_card("c-ann").product_names.size(), 1u);
  EXPECT_FALSE(window->get_lookup_modal_open());
}

TEST_F(LookupAssign, TheCardKeyFallsBackToTheRowIndex) {
  add_unit("L-1", "p-lens", "Available");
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
  ASSERT_EQ(square_ids("c-bo"), (std::vector<std::string>{"p-lens/L-1"}));
  // Only the state changes here and the unit still belongs to Bo's card. Being Returned is what
  // lets a plain select take it; an Assigned unit on another card is refused.
  ASSERT_TRUE(repo->set_serial_state("p-lens", "L-1", "Returned", std::string("c-bo"), std::nullopt));

  open_lookup_on("c-ann", 0);
  select("L-1");
  EXPECT_EQ(unit("L-1")->state, "Returned");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(square_ids("c-ann"), (std::vector<std::string>{"p-lens/L-1"}));
  // The unit left Bo's card: no reference, no name, no square.
  EXPECT_TRUE(refs_of("c-bo").empty());
  EXPECT_TRUE(stored_card("c-bo").product_names.empty());
  EXPECT_TRUE(square_ids("c-bo").empty());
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

TEST_F(LookupAssign, ForcingMovesTheUnitOffItsOldCardWithBothCardsIssueEdits) {
  add_unit("L-1", "p-lens", "Delivered", "c-bo");
  // Stores Bo's card again, now with issue 52 and two products. Only the reference to L-1 may go;
  // the case, which has no serial, has to survive with its name.
  add_board_card("c-bo", "Bo", 52, {{"p-lens", "L-1", "Lens"}, {"p-case", {}, "Case"}}, {"Lens", "Case"});
  window->set_detail_product_id("p-lens");
  force("L-1");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(unit("L-1")->state, "Delivered");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{"p-lens", "L-1", "Lens"}}));
  EXPECT_EQ(refs_of("c-bo"), (std::vector<ProductRef>{{"p-case", {}, "Case"}}));
  EXPECT_EQ(stored_card("c-bo").product_names, (std::vector<std::string>{"Case"}));
  // The unit has no issue; both cards have theirs.
  EXPECT_EQ(queued(), (std::vector<std::string>{"c-ann UpdateCardBody", "c-ann UpdateCardTitle", "c-bo UpdateCardBody",
                                                "c-bo UpdateCardTitle"}));
  // Forcing does not fill the detail rows even though p-lens is the detail product, whereas a
  // plain select does.
  EXPECT_TRUE(window->get_detail_units().rows().empty());
  EXPECT_FALSE(window->get_lookup_modal_open());

  open_lookup_on("c-ann", 0);
  window->set_lookup_expanded_product_id("p-lens");
  force("NOPE");
  EXPECT_TRUE(dialog_untouched());
}

// The unit's queued state is the one stored once the card's status has
// cascaded onto it, so GitHub and the store end equal.
TEST_F(LookupAssign, TheQueuedStateIsTheOneStoredAfterTheCascade) {
  // The stored card's shipment status overrides the unit's usual result: L-1 would otherwise
  // become Assigned and L-2 would stay Delivered, yet both end up In Transit.
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c-ann", .recipient_name = "Ann", .shipment_status = "In Transit"}));
  add_unit("L-1", "p-lens", "Available", std::nullopt, 7);
  add_unit("L-2", "p-lens", "Delivered", "c-bo", 8);
  select("L-1");
  open_lookup_on("c-ann", 0);
  force("L-2");
  for (const char* serial : {"L-1", "L-2"}) {
    EXPECT_EQ(unit(serial)->state, "In Transit") << serial;
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    const auto edit = std::ranges::find(edits, "p-lens/" + std::string(serial), &PendingEdit::entity_id);
    // Stops the test before a missing edit's end iterator is dereferenced below.
    ASSERT_NE(edit, edits.end()) << serial;
    EXPECT_NE(edit->payload.find("In Transit"), std::string::npos) << edit->payload;
  }
}

// A sync that re-sorts the board while the dialog is open never turns the
// choice onto another card; a card that left the board changes nothing.
TEST_F(LookupAssign, TheDialogsCardIsFollowedByItsKey) {
  add_unit("L-1", "p-lens", "Available");
  window->set_lookup_card_index(row_of("c-bo"));  // Bo now sits where Ann was opened
  select("L-1");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_EQ(square_ids("c-bo"), std::vector<std::string>{});

  add_unit("L-2", "p-lens", "Available");
  // The index fallback applies only to an empty key. Here row 0 exists, but the key c-gone matches
  // no card, so neither handler may use that row.
  open_lookup_on("c-gone", 0);
  window->set_lookup_expanded_product_id("p-lens");
  force("L-2");
  select("L-2");
  EXPECT_EQ(unit("L-2")->state, "Available");
  EXPECT_FALSE(unit("L-2")->assigned_card_id);
  EXPECT_TRUE(dialog_untouched());
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
}

TEST_F(LookupAssign, NothingWithoutAConfiguration) {
  add_unit("L-1", "p-lens", "Available");
  // The store can still be read after this, so the unit staying Available shows that neither
  // handler wrote to it.
  worker.reset();
  make_lookup_unit_selected(session)("L-1", "p-lens", "");
  make_lookup_unit_force_reassign(session)("L-1", "p-lens", "");
  EXPECT_EQ(unit("L-1")->state, "Available");
  EXPECT_TRUE(dialog_untouched());
}

}  // namespace
}  // namespace mw
