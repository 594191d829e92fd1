// The item square handlers against a real window and store: the remove
// confirmation, clearing a card, removing one square (stored references and
// queued issue edits), and a click on a square opening a unit dialog.
#include "app/handlers/item_handlers.h"

#include <gtest/gtest.h>

#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "service/api/product_refs.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_service_client.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

// A card's item: a unit when it has a serial, else a plain product. A
// unit's product id is its name unless given.
struct Item {
  // The serial decides which kind of square is built; the product id matters only for a unit.
  std::string name;
  std::string serial;
  std::string product_id;
};
Item square(std::string name) { return Item{std::move(name), "", ""}; }
Item unit(std::string name, std::string serial, std::string product_id = "") {
  return Item{std::move(name), std::move(serial), std::move(product_id)};
}

// Squares are added in the order given, so an item's position here is the square index the remove
// handler takes.
CardViewModel card(std::string name, std::string package_id, std::vector<Item> items = {}) {
  CardViewModel card = test::board_card(std::move(name), std::move(package_id));
  for (Item& item : items) {
    if (item.serial.empty())
      test::add_item(card, std::move(item.name));
    else
      test::add_unit(card, std::move(item.name), std::move(item.serial), std::move(item.product_id));
  }
  return card;
}

// Joins a real store with a real window and session. A handler can leave its mark in four places,
// and the tests look at them separately: the board's rows, the window's rows, the stored card with
// its queued edits, and the calls made to the client.
class ItemHandlers : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    // Must come first, because the repository handed to the connection below belongs to the
    // database fixture.
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    connection.client = client;
    // Filled in advance so a test can tell whether a handler emptied the catalogue.
    catalogue = {CatalogueEntry{.product = Product{.product_id = "P1", .name = "Lens"}, .units = {}}};
    connection.use_store(repo);
    // The recipient Ann's stored card refers to.
    add_recipient("rec-1");
  }

  void show(std::vector<CardViewModel> cards) { test::show_board(*window, session, std::move(cards)); }
  // The window's row index of a card, whatever order the board shows.
  int at(std::string_view package_id) const {
    // Searches the window's rows because the handlers take a window index, which need not be the
    // card's index on the board. A card that isn't shown fails the test and gives -1.
    const auto rows = window->get_cards().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].package_id == package_id) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << package_id;
    return -1;
  }
  // The board's row of a card, shown or not.
  const CardData& stored_row(std::string_view package_id) const {
    // Looks on the board itself, so it also finds cards the window does not show. The card must
    // exist.
    return *session.board.cards.row(session.board.cards.find(package_id).value());
  }
  static std::vector<std::string> names(const CardData& row) {
    std::vector<std::string> out;
    for (const ItemSquare& s : row.item_squares) out.push_back(s.display_name);
    return out;
  }
  // A unit's id is its product id and serial, such as "P1/S-2"; a plain product's id is its name,
  // such as "Case".
  static std::vector<std::string> ids(const CardData& row) {
    std::vector<std::string> out;
    for (const ItemSquare& s : row.item_squares) out.push_back(s.item_id);
    return out;
  }
  // One line per queued edit, "card c1 UpdateCardBody {...}", in the order the store lists them.
  std::vector<std::string> queued() {
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    std::vector<std::string> out;
    for (const PendingEdit& edit : edits)
      out.push_back(edit.entity_type + " " + edit.entity_id + " " + edit.edit_type + " " + edit.payload);
    return out;
  }

  // Ann's order with two units of one product and a plain product.
  Card ann_card() const {
    // Names and references run in parallel: three names for three references. The two units share
    // product P1 and differ only in serial, so a removal that went by product or name could take
    // the wrong one.
    return Card{
        .card_id = "c1",
        .recipient_id = "rec-1",
        .recipient_name = "Ann",
        .shopify_order_id = "gid-9",
        .shopify_order_name = "#1042",
        .shipment_status = "Delivered",
        .shipment_status_date = "2026-12-01",
        .product_names = {"Lens", "Lens", "Case"},
        .product_refs_json = product_refs_to_json({{"P1", "S-1", "Lens"}, {"P1", "S-2", "Lens"}, {"P2", {}, "Case"}}),
        .github_issue_number = 7};
  }
  // Stores Ann's card with its issue; the card as read back.
  Card store_ann() {
    // Returns what the store gives back, not what went in, so that a later read can be compared
    // with it field by field.
    EXPECT_TRUE(repo->upsert_card(ann_card()));
    EXPECT_TRUE(repo->set_card_issue_number("c1", 7));
    return repo->get_card("c1").value().value();
  }
  // Two rows of Ann (one card key) and one of Bo.
  void show_ann_twice() {
    // The second Ann row shows the same unit S-1, with spaces around its name, so a test can tell
    // whether a removal from c1 wrongly reaches c3.
    show({card("Ann", "c1", {unit("Lens", "S-1", "P1"), unit("Lens", "S-2", "P1"), square("Case")}),
          card("Bo", "c2", {square("Cap")}), card("Ann", "c3", {unit(" Lens ", "S-1", "P1"), square("Bag")})});
  }

  std::shared_ptr<test::FakeServiceClient> client = std::make_shared<test::FakeServiceClient>(nullptr);
  LookupCatalogue& catalogue = session.board.lookup_catalogue;
  // Without a value here there is no configuration, and the handlers cannot reach the store.
  std::optional<WorkerContext>& worker = connection.worker;
};

TEST_F(ItemHandlers, TheRemoveConfirmationFollowsTheClickedRowOnEveryRowOfTheCard) {
  std::vector<CardViewModel> cards{card("Ann", "c1"), card("Bo", "c2"), card("Ann", "c3")};
  // Only one of Ann's rows starts armed, so the result shows which row the handler went by.
  cards[2].remove_confirming = true;
  show(std::move(cards));
  const auto remove_item = make_card_remove_item(session);

  // The clicked row's flag is flipped and the new value goes to every row of the card. Here c3
  // goes from armed to disarmed and c1 takes the same value; the next click, on c1, arms both.
  remove_item(at("c3"));  // it was armed: both rows of Ann disarm
  EXPECT_FALSE(stored_row("c1").remove_confirming);
  EXPECT_FALSE(stored_row("c3").remove_confirming);
  remove_item(at("c1"));
  EXPECT_TRUE(stored_row("c1").remove_confirming);
  EXPECT_TRUE(stored_row("c3").remove_confirming);
  EXPECT_FALSE(stored_row("c2").remove_confirming);
  EXPECT_TRUE(window->get_cards().row(at("c3"))->remove_confirming);  // redrawn

  // There is no such row, so the flags keep their values.
  remove_item(99);
  EXPECT_TRUE(stored_row("c1").remove_confirming);
}

TEST_F(ItemHandlers, ConfirmingClearsTheCardInTheWindowOnly) {
  // Kept to show at the end that the stored card did not change.
  const Card before = store_ann();
  show_ann_twice();
  // Board row 0 is c1. Its active item is the id the client will be asked to remove.
  session.board.cards.edit(0, [](CardViewModel& card) { card.set_active_item_id("S-1"); });
  // Arms every row, Bo's too, so the check on c2 below shows that only Ann's rows are disarmed.
  session.board.cards.edit_if([](const CardViewModel&) { return true; },
                              [](CardViewModel& card) { card.remove_confirming = true; });
  // The edits above went to the board only; this brings the window's rows up to date before the
  // click.
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  const auto confirm = make_card_confirm_remove_item(session);

  confirm(at("c1"));
  for (const char* id : {"c1", "c3"}) {
    const CardData& row = stored_row(id);
    EXPECT_TRUE(row.item_squares.empty()) << id;
    EXPECT_EQ(row.item_display_label, "") << id;
    EXPECT_EQ(row.active_item_id, "") << id;
    EXPECT_FALSE(row.remove_confirming) << id;
  }
  EXPECT_EQ(names(stored_row("c2")), (std::vector<std::string>{"Cap"}));
  EXPECT_TRUE(stored_row("c2").remove_confirming);
  EXPECT_TRUE(window->get_cards().row(at("c1"))->item_squares.empty());
  // The lookup catalogue filled in SetUp is dropped, as what it lists may no longer hold after a
  // removal.
  EXPECT_TRUE(catalogue.empty());
  // Two rows are cleared but the client is asked once, with the active item of the row that was
  // clicked.
  EXPECT_EQ(client->removed_items, (std::vector<std::string>{"S-1"}));
  // The clearing does not reach the store, and no issue edit is queued.
  EXPECT_EQ(repo->get_card("c1").value(), before);
  EXPECT_TRUE(queued().empty());

  confirm(at("c2"));  // no active item: the client is still asked
  EXPECT_EQ(client->removed_items, (std::vector<std::string>{"S-1", ""}));
  confirm(42);
  EXPECT_EQ(client->removed_items.size(), 2u);
}

TEST_F(ItemHandlers, RemovingAUnitTakesItsReferenceOffTheStoredCardAndQueuesTheIssueEdits) {
  store_ann();
  show_ann_twice();
  // Square 0 of c1 is the unit P1/S-1.
  make_card_remove_single_item(session)(at("c1"), 0);

  // Only this card loses the square; the squares left keep their serials.
  EXPECT_EQ(ids(stored_row("c1")), (std::vector<std::string>{"P1/S-2", "Case"}));
  EXPECT_EQ(stored_row("c1").item_squares[0].serial_id, "S-2");
  // The label is the first square's name plus the number of squares after it: Lens and Case are
  // left, so "Lens +1".
  EXPECT_EQ(stored_row("c1").item_display_label, "Lens +1");
  // Unlike the confirmed clearing, removing one square does not spread to Ann's other row, though
  // it shows the same unit.
  EXPECT_EQ(ids(stored_row("c3")), (std::vector<std::string>{"P1/S-1", "Bag"}));
  EXPECT_EQ(names(stored_row("c2")), (std::vector<std::string>{"Cap"}));
  EXPECT_EQ(ids(*window->get_cards().row(at("c1"))), (std::vector<std::string>{"P1/S-2", "Case"}));

  // Only the unit's reference goes, and one "Lens" with it: the other unit
  // still carries the name.
  const Card stored = repo->get_card("c1").value().value();
  EXPECT_EQ(product_refs_from_json(stored.product_refs_json),
            (std::vector<ProductRef>{{"P1", "S-2", "Lens"}, {"P2", {}, "Case"}}));
  // The stored names were Lens, Lens, Case. Taking out every "Lens" would lose the name of the
  // unit S-2.
  EXPECT_EQ(stored.product_names, (std::vector<std::string>{"Lens", "Case"}));

  const std::vector<std::string> edits = queued();
  // One edit for the issue's body and one for its title, in that order, since both mention the
  // card's items.
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_TRUE(edits[0].starts_with("card c1 UpdateCardBody {\"body\":\"```json\\n")) << edits[0];
  // The body is JSON text inside a JSON payload, so its quotes are escaped once more. It must list
  // the unit that stays and, as checked next, not the one removed.
  EXPECT_NE(edits[0].find("\\\"serial_id\\\": \\\"S-2\\\""), std::string::npos) << edits[0];
  EXPECT_EQ(edits[0].find("S-1"), std::string::npos) << edits[0];
  EXPECT_TRUE(edits[0].ends_with(",\"issue_number\":7}")) << edits[0];
  EXPECT_TRUE(edits[1].starts_with(R"(card c1 UpdateCardTitle {"issue_number":7,"title":"Ann - )")) << edits[1];
  EXPECT_NE(edits[1].find("S-2"), std::string::npos) << edits[1];

  // The client gets the square's name, not its "P1/S-1" id.
  EXPECT_EQ(client->removed_items, (std::vector<std::string>{"Lens"}));
  EXPECT_TRUE(catalogue.empty());
}

TEST_F(ItemHandlers, RemovalsThatLeaveTheStoredCardAlone) {
  struct Case {
    const char* what;
    CardViewModel row;
    int square;
    bool configured;
    std::vector<std::string> left;   // the row's squares afterwards
    std::vector<std::string> asked;  // remove_item calls
  };
  // A bad index stops everything: the square stays and the client is not asked. In the other two
  // cases the square goes and the client is asked, but the store is left alone, either because the
  // stored card has no such item or because there is no configuration.
  const std::vector<Case> cases = {
      {"no square at the index", card("Ann", "c1", {unit("Lens", "S-1")}), 5, true, {"Lens"}, {}},
      {"a negative index", card("Ann", "c1", {unit("Lens", "S-1")}), -1, true, {"Lens"}, {}},
      {"an item the stored card does not hold", card("Ann", "c1", {square("Cap")}), 0, true, {}, {"Cap"}},
      {"no configuration", card("Ann", "c1", {unit("Lens", "S-1"), square("Case")}), 0, false, {"Case"}, {"Lens"}},
  };
  const Card before = store_ann();
  // The third case's missing configuration must not carry over, so the original is kept and put
  // back for each case that needs it.
  const std::optional<WorkerContext> configured = worker;
  for (const Case& c : cases) {
    // All cases share the client, so calls from the case before must go.
    client->removed_items.clear();
    show({c.row});
    worker = c.configured ? configured : std::nullopt;
    make_card_remove_single_item(session)(0, c.square);
    EXPECT_EQ(names(stored_row("c1")), c.left) << c.what;
    EXPECT_EQ(client->removed_items, c.asked) << c.what;
    EXPECT_EQ(repo->get_card("c1").value(), before) << c.what;
    EXPECT_TRUE(queued().empty()) << c.what;
  }
}

// An item without a serial is stored as removed (and queued) whether its
// square names the product's id, its reference's trimmed name or a product
// name without a reference; the unit squares left keep their serials.
TEST_F(ItemHandlers, AnItemWithoutASerialGoesByProductIdOrTrimmedName) {
  struct Case {
    const char* what;
    Item removed;
    std::vector<ProductRef> refs_left;
    std::vector<std::string> names_left;
  };
  // The stored names are Lens, Case, Strap and Tag. "P2" matches a reference by product id and
  // takes "Case" with it. "Strap" matches the reference " Strap " once that is trimmed. "Tag" has
  // no reference, so only the name goes and the references stay as they were.
  const std::vector<Case> cases = {
      {"by product id", square("P2"), {{"P1", "S-1", "Lens"}, {"P3", {}, " Strap "}}, {"Lens", "Strap", "Tag"}},
      {"by trimmed reference name",
       square("Strap"),
       {{"P1", "S-1", "Lens"}, {"P2", {}, "Case"}},
       {"Lens", "Case", "Tag"}},
      {"a name without a reference",
       square("Tag"),
       {{"P1", "S-1", "Lens"}, {"P2", {}, "Case"}, {"P3", {}, " Strap "}},
       {"Lens", "Case", "Strap"}},
  };
  for (const Case& c : cases) {
    Card held = ann_card();
    held.product_names = {"Lens", "Case", "Strap", "Tag"};
    held.product_refs_json = product_refs_to_json({{"P1", "S-1", "Lens"}, {"P2", {}, "Case"}, {"P3", {}, " Strap "}});
    // Puts the full card back, undoing what the previous case removed.
    ASSERT_TRUE(repo->upsert_card(held));
    ASSERT_TRUE(repo->set_card_issue_number("c1", 7));
    show({card("Ann", "c1", {unit("Lens", "S-1", "P1"), c.removed})});
    // Square 0 is the unit and square 1 the item to remove.
    make_card_remove_single_item(session)(0, 1);

    EXPECT_EQ(ids(stored_row("c1")), (std::vector<std::string>{"P1/S-1"})) << c.what;
    // Rebuilding the row's squares must not turn the unit that stays into a plain product.
    EXPECT_EQ(stored_row("c1").item_squares[0].serial_id, "S-1") << c.what;
    const Card stored = repo->get_card("c1").value().value();
    EXPECT_EQ(product_refs_from_json(stored.product_refs_json), c.refs_left) << c.what;
    EXPECT_EQ(stored.product_names, c.names_left) << c.what;
    const std::vector<std::string> edits = queued();
    ASSERT_EQ(edits.size(), 2u) << c.what;
    EXPECT_TRUE(edits[0].starts_with("card c1 UpdateCardBody")) << c.what;
    const std::vector<PendingEdit> edits_done = repo->list_pending_edits().value();
    // Empties the queue, so the next case can again expect exactly two edits.
    for (const PendingEdit& edit : edits_done) ASSERT_TRUE(repo->delete_pending_edit(edit.id));
  }
}

TEST_F(ItemHandlers, TheLastSquareEmptiesTheRow) {
  Card plain{.card_id = "c1",
             .recipient_name = "Ann",
             .product_names = {"Case"},
             .product_refs_json = product_refs_to_json({{"P2", {}, "Case"}})};
  ASSERT_TRUE(repo->upsert_card(plain));
  // The spaces show that a name is trimmed before it is matched with the stored "Case".
  CardViewModel row = card("Ann", "c1", {square(" Case ")});
  row.set_active_item_id("Case");
  show({row});
  make_card_remove_single_item(session)(0, 0);

  EXPECT_TRUE(stored_row("c1").item_squares.empty());
  EXPECT_EQ(stored_row("c1").item_display_label, "");
  EXPECT_EQ(stored_row("c1").active_item_id, "");
  const Card stored = repo->get_card("c1").value().value();
  // An empty list, not an empty text, so the column can still be read as JSON.
  EXPECT_EQ(stored.product_refs_json, "[]");
  EXPECT_TRUE(stored.product_names.empty());
  EXPECT_TRUE(queued().empty());  // the card has no issue
  EXPECT_EQ(client->removed_items, (std::vector<std::string>{"Case"}));
}

// Adds stored units to the item fixture, because a click looks up who holds a unit before it
// chooses between the two dialogs.
class ItemClicked : public ItemHandlers {
 protected:
  void SetUp() override {
    ItemHandlers::SetUp();
    // The cards' references name the product by the id "Lens".
    add_product("Lens", "Lens");
    add_card("c1");
    add_card("c-other");
    // One unit on the card itself, one on another card and one on no card.
    for (const SerialInstance& unit :
         {SerialInstance{.serial_id = "S-1", .product_id = "Lens", .state = "Delivered", .assigned_card_id = "c1"},
          SerialInstance{.serial_id = "S-9", .product_id = "Lens", .state = "Assigned", .assigned_card_id = "c-other"},
          SerialInstance{.serial_id = "S-5", .product_id = "Lens", .state = "Available"}})
      ASSERT_TRUE(repo->upsert_serial_instance(unit));
    // Ann's row shows S-9 although the store has it on c-other. Bo's card comes first, so Ann's
    // row index is looked up and not taken as 0.
    show({card("Bo", "c2"), card("Ann", "c1", {unit("Lens", "S-1"), unit("Lens", "S-9"), square("Case")})});
  }

  // The two dialogs as one line each; "-" when closed.
  std::string state_dialog() const {
    // The last two digits are the offer to unassign and whether the unit is assigned, so "11"
    // means both.
    if (!window->get_state_modal_visible()) return "-";
    return window->get_state_modal_serial() + "|" + window->get_state_modal_current_state() + "|" +
           window->get_state_modal_product_name() + "|" + std::to_string(window->get_state_modal_offer_unassign()) +
           std::to_string(window->get_state_modal_unit_assigned());
  }
  // The last two fields are the card's row and the square's index, where -1 means that no square
  // matched.
  std::string delete_dialog() const {
    if (!window->get_delete_modal_open()) return "-";
    return window->get_delete_modal_title() + "|" + window->get_delete_modal_unit_serial() + "|" +
           window->get_delete_modal_assigned_to() + "|" + window->get_delete_modal_card_name() + "|" +
           std::to_string(window->get_delete_modal_card_index()) + "|" +
           std::to_string(window->get_delete_modal_item_index());
  }
  // A dialog left open by one case would be read as the result of the next.
  void close_dialogs() {
    window->set_state_modal_visible(false);
    window->set_delete_modal_open(false);
  }
};

TEST_F(ItemClicked, OpensTheStateDialogForAUnitOnThisCardElseTheDeleteConfirmation) {
  struct Case {
    const char* item;
    int row;  // -1: the row of c1
    std::string state;
    std::string remove;
  };
  const int ann = at("c1");
  const std::string a = std::to_string(ann);
  // The state dialog needs a unit the store has on the clicked card: S-1 is on c1, S-9 is not.
  // With "Lens/S-7" nothing is found, so the raw id becomes the title and the index is -1. In the
  // last case the bare serial still finds its unit, but row 42 has no card, so the card name is
  // empty and even S-1 gets the delete confirmation.
  const std::vector<Case> cases = {
      {"Lens/S-1", -1, "S-1|Delivered|Lens|11", "-"},
      {"Lens/S-9", -1, "-", "Lens|S-9|c-other|Ann|" + a + "|1"},  // on another card
      {"Lens/S-7", -1, "-", "Lens/S-7|||Ann|" + a + "|-1"},       // no square shows it: no unit
      // A bare serial (as the bridge may raise it) stands for its square,
      // else for any product's unit.
      {"S-9", -1, "-", "Lens|S-9|c-other|Ann|" + a + "|1"},
      {"S-5", -1, "-", "Lens|S-5||Ann|" + a + "|-1"},  // unassigned, and no square shows it
      {"Case", -1, "-", "Case|||Ann|" + a + "|2"},     // a product square: no unit
      {"S-1", 42, "-", "Lens|S-1|c1||42|-1"},          // no such row
  };
  const auto clicked = make_card_item_clicked(session);
  for (const Case& c : cases) {
    close_dialogs();
    clicked(c.row < 0 ? ann : c.row, c.item, "");
    EXPECT_EQ(state_dialog(), c.state) << c.item;
    EXPECT_EQ(delete_dialog(), c.remove) << c.item;
  }
}

TEST_F(ItemClicked, DoesNothingWithoutAConfiguration) {
  worker.reset();
  make_card_item_clicked(session)(at("c1"), "S-1", "");
  // A plain product needs no unit lookup, yet it too opens nothing without a configuration.
  make_card_item_clicked(session)(at("c1"), "Case", "");
  EXPECT_EQ(state_dialog(), "-");
  EXPECT_EQ(delete_dialog(), "-");
}

}  // namespace
}  // namespace mw
