/*
 * Checks the two dialogs that act on a product's unit: the one that changes its state and the one
 * that takes an item off a card. Each test stores units and cards, builds matching board rows,
 * runs a handler made from the session and compares four places that must agree: the database, the
 * session's board, the window's models and the queue of pending edits. Board rows are appended in
 * the order the cards are added, and the row numbers used in the checks depend on that order.
 */
#include "app/handlers/unit_dialog_handlers.h"

#include <gtest/gtest.h>

#include "app/board/item_squares.h"
#include "app/handlers/product_handlers.h"
#include "app/window/main_window.h"
#include "service/api/product_refs.h"
#include "tests/app/board/test_support.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

class UnitDialogs : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    if (HasFatalFailure()) return;
    add_product("P1", "Headset");
    add_card("C1");
    // A placeholder entry: a catalogue found empty later shows that the handler dropped it along
    // with the rows it rebuilt.
    catalogue.push_back(CatalogueEntry{});
  }

  // The assignment time goes with the card: a unit with a card gets 100, one without gets neither.
  void add_unit(const std::string& serial, std::optional<std::string> card, std::optional<std::int64_t> issue,
                std::string state = "Assigned") {
    ASSERT_TRUE(repo->upsert_serial_instance(SerialInstance{
        serial, "P1", std::move(state), card, card ? std::optional<std::string>("100") : std::nullopt, issue}));
  }

  // A stored card holding the given references, and its board row built from them.
  void add_card_with(const std::string& id, std::vector<ProductRef> refs, std::vector<std::string> names = {}) {
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = id,
                                       .recipient_name = id,
                                       .product_names = std::move(names),
                                       .product_refs_json = product_refs_to_json(refs)}));
    CardViewModel card = test::board_card(id, id, "");
    card.product_refs = board_product_refs(refs);
    // Takes the card with its references already set, so it has to come after the line above.
    card.item_facts = read_item_facts(card, *repo);
    // show_board is given the whole list, so the rows already there are copied and the new one is
    // added at the end.
    std::vector<CardViewModel> cards(session.board.cards.begin(), session.board.cards.end());
    cards.push_back(std::move(card));
    test::show_board(*window, session, std::move(cards));
  }

  // An item id is the product and the serial joined by a slash, as in P1/HEA-001.
  std::vector<std::string> squares(std::size_t row) const {
    std::vector<std::string> ids;
    for (const ItemSquare& square : session.board.cards.row(row)->item_squares) ids.push_back(square.item_id);
    return ids;
  }

  LookupCatalogue& catalogue = session.board.lookup_catalogue;
};

ProductRef unit_ref(std::string serial) { return ProductRef{.product_id = "P1", .serial_id = std::move(serial)}; }

TEST_F(UnitDialogs, ChangeUnitStateFillsTheDialogFromTheStoredUnit) {
  add_unit("HEA-001", "C1", 7);
  add_unit("HEA-002", std::nullopt, std::nullopt, "Available");
  auto open = make_on_product_change_unit_state(session);

  open("P1", "HEA-001");
  EXPECT_TRUE(window->get_state_modal_visible());
  EXPECT_EQ(window->get_state_modal_serial(), "HEA-001");
  EXPECT_EQ(window->get_state_modal_current_state(), "Assigned");
  EXPECT_EQ(window->get_state_modal_product_name(), "Headset");
  EXPECT_TRUE(window->get_state_modal_offer_unassign());
  EXPECT_TRUE(window->get_state_modal_unit_assigned());

  open("P1", "HEA-002");
  EXPECT_EQ(window->get_state_modal_current_state(), "Available");
  EXPECT_FALSE(window->get_state_modal_unit_assigned());

  // Hidden first, so that a visible dialog after the next calls could only have been opened by
  // them.
  window->set_state_modal_visible(false);
  open("P1", "NOPE");  // not a unit of the product: nothing shown
  // HEA-001 exists but belongs to P1, so the serial alone is not enough to open the dialog.
  open("P2", "HEA-001");
  EXPECT_FALSE(window->get_state_modal_visible());
  context.reset();
  make_on_product_change_unit_state(session)("P1", "HEA-001");
  EXPECT_FALSE(window->get_state_modal_visible());
}

struct StateCase {
  std::string state;
  // What the dialog asks for, not what happens: Available releases the unit even when this is
  // false.
  bool unassign;
  std::string stored_state;
  std::string stored_card;  // "NULL" when released
  // Read from the catalogue, which is emptied when the unit is released and kept when it stays
  // with its card.
  bool rows_rebuilt;
};

class StateConfirmed : public UnitDialogs, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateConfirmed, StoresTheStateReleasingWhereAskedAndQueuesTheSameEdit) {
  const StateCase& c = GetParam();
  add_unit("HEA-001", "C1", 7);
  add_card_with("C1", {unit_ref("HEA-001")});
  add_card_with("C2", {unit_ref("HEA-001")});  // a stale row that also shows the unit
  window->set_detail_product_id("P1");
  ASSERT_EQ(squares(0), std::vector<std::string>{"P1/HEA-001"});

  make_state_modal_confirmed(session)("HEA-001", c.state, c.unassign);

  // add_unit stored the assignment time 100, yet NULL is expected in each case, also for
  // Delivered, which keeps card C1.
  EXPECT_EQ(rows("SELECT state, IFNULL(assigned_card_id,'NULL'), IFNULL(assigned_at,'NULL') FROM serial_instances"),
            (test::Rows{{c.stored_state, c.stored_card, "NULL"}}));
  const auto edits = repo->list_pending_edits().value();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].edit_type, "UpdateUnitState");
  // The payload carries the issue body as JSON text inside JSON, so its quotes are escaped once
  // more and the search text needs the backslashes too.
  EXPECT_NE(edits[0].payload.find("\\\"state\\\": \\\"" + c.stored_state + "\\\""), std::string::npos)
      << edits[0].payload;
  EXPECT_NE(edits[0].payload.find(c.stored_card == "NULL" ? "\\\"assigned_card_id\\\": null"
                                                          : "\\\"assigned_card_id\\\": \\\"C1\\\""),
            std::string::npos)
      << edits[0].payload;
  EXPECT_EQ(window->get_pending_edit_count(), 1);
  EXPECT_EQ(catalogue.empty(), c.rows_rebuilt);
  ASSERT_EQ(window->get_detail_units().rows().size(), 1u);
  EXPECT_EQ(window->get_detail_units().rows()[0].state, c.stored_state);
  // Releasing the unit changes the squares, not the number of cards: C1 and the stale C2 both stay
  // on the board.
  EXPECT_EQ(window->get_cards().rows().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateConfirmed,
                         ::testing::Values(StateCase{"Available", false, "Available", "NULL", true},
                                           StateCase{"Processing", true, "Processing", "NULL", true},
                                           StateCase{"Delivered", false, "Delivered", "C1", false}));

// A state confirmed for the unit the detail singles out leaves the board
// narrowed to the cards that hold that unit, as the breadcrumb says.
TEST_F(UnitDialogs, AConfirmedStateKeepsTheBoardToTheSelectedUnitsCards) {
  add_card_with("C1", {unit_ref("HEA-001")});
  add_card_with("C2", {unit_ref("HEA-002")});
  add_unit("HEA-001", "C1", 7);
  add_unit("HEA-002", "C2", 8);
  window->set_detail_product_id("P1");
  window->set_product_detail_visible(true);
  // Reads the window's rows, which are filtered, and not the session's board, which holds both
  // cards throughout.
  const auto shown = [&] {
    std::vector<std::string> ids;
    for (const CardData& row : window->get_cards().rows()) ids.push_back(row.package_id);
    return ids;
  };
  window->set_breadcrumb_label("HEA-002");
  make_on_product_unit_selection_changed(session)("P1", "HEA-002");
  // The narrowing must be in place before the state is confirmed, or the checks after it would
  // prove nothing.
  ASSERT_EQ(shown(), std::vector<std::string>{"C2"});

  make_state_modal_confirmed(session)("HEA-002", "Delivered", false);
  EXPECT_EQ(window->get_breadcrumb_label(), "HEA-002");
  EXPECT_EQ(shown(), std::vector<std::string>{"C2"});
  EXPECT_EQ(window->get_search_result_count(), 1);

  // With no unit singled out the whole board comes back.
  window->set_breadcrumb_label("");
  // Only the breadcrumb was cleared; the selection made earlier is not undone by a call. The empty
  // label is thus enough to bring back both cards.
  make_state_modal_confirmed(session)("HEA-001", "Delivered", false);
  EXPECT_EQ(shown(), (std::vector<std::string>{"C1", "C2"}));
}

TEST_F(UnitDialogs, AUnitWithoutAnIssueOrARowIsStoredButNothingIsQueued) {
  add_unit("HEA-001", "C1", std::nullopt);
  make_state_modal_confirmed(session)("HEA-001", "Returned", false);
  // GHOST has no row, and the single row found below shows that confirming a state does not create
  // one.
  make_state_modal_confirmed(session)("GHOST", "Returned", false);
  EXPECT_EQ(rows("SELECT state FROM serial_instances"), (test::Rows{{"Returned"}}));
  EXPECT_EQ(repo->count_pending_edits().value(), 0);
  EXPECT_TRUE(window->get_detail_units().rows().empty());  // no product in the detail
}

// The delete dialog takes off the square it was opened for, found by the
// card key and item id recorded then, and queues the card's issue edits.
TEST_F(UnitDialogs, DeleteRemovesTheSquaresOwnReference) {
  add_unit("HEA-001", "C1", 7);
  add_unit("HEA-002", "C1", 8);
  add_unit("HEA-003", "C1", 9);
  add_card_with("C2", {unit_ref("HEA-009")});
  // Three references but only two names: the third has no name of its own, so removing it leaves
  // both names as they are.
  add_card_with("C1", {unit_ref("HEA-001"), unit_ref("HEA-002"), unit_ref("HEA-003")}, {"Headset", "Headset"});
  ASSERT_TRUE(repo->set_card_issue_number("C1", 41));
  const auto open_on = [&](const std::string& card, const std::string& item, int card_index, int item_index) {
    window->set_delete_modal_card_id(card);
    window->set_delete_modal_item_id(item);
    window->set_delete_modal_card_index(card_index);
    window->set_delete_modal_item_index(item_index);
  };
  auto confirm = make_delete_modal_confirmed(session);

  // C2 was added first, so C1 is row 1 and HEA-003 its square 2. After the reversal row 1 is C2,
  // which has a single square, so the same indexes would miss and only the recorded ids still lead
  // to the right one.
  open_on("C1", "P1/HEA-003", 1, 2);
  std::vector<CardViewModel> reversed(session.board.cards.begin(), session.board.cards.end());
  std::ranges::reverse(reversed);  // a sync re-sorted the board meanwhile
  test::show_board(*window, session, std::move(reversed));
  confirm(1, 2);
  const Card stored = repo->get_card("C1").value().value();
  EXPECT_EQ(stored.product_names, (std::vector<std::string>{"Headset", "Headset"}));
  EXPECT_EQ(product_refs_from_json(stored.product_refs_json),
            (std::vector<ProductRef>{unit_ref("HEA-001"), unit_ref("HEA-002")}));
  EXPECT_EQ(squares(0), (std::vector<std::string>{"P1/HEA-001", "P1/HEA-002"}));
  EXPECT_EQ(squares(1), (std::vector<std::string>{"P1/HEA-009"}));
  EXPECT_TRUE(catalogue.empty());
  // Only the card's reference goes; the unit itself stays assigned to C1.
  EXPECT_EQ(rows("SELECT assigned_card_id FROM serial_instances WHERE serial_id='HEA-003'"), (test::Rows{{"C1"}}));
  EXPECT_EQ(rows("SELECT entity_id, edit_type FROM pending_edits ORDER BY id"),
            (test::Rows{{"C1", "UpdateCardBody"}, {"C1", "UpdateCardTitle"}}));

  // The item or the card gone: a warning, and nothing changes.
  const struct {
    const char* card;
    const char* item;
  } gone[] = {{"C1", "P1/HEA-003"}, {"C9", "P1/HEA-001"}};
  for (const auto& c : gone) {
    window->set_toast_visible(false);
    // Indexes 0 and 0 point at a real square, P1/HEA-001 on C1. A handler that fell back on them
    // when the ids match nothing would remove it, and the squares compared below would differ.
    open_on(c.card, c.item, 0, 0);
    confirm(0, 0);
    EXPECT_TRUE(window->get_toast_visible() && window->get_toast_is_warning()) << c.card << c.item;
    EXPECT_EQ(squares(0), (std::vector<std::string>{"P1/HEA-001", "P1/HEA-002"})) << c.card << c.item;
  }
}

}  // namespace
}  // namespace mw
