// A unit is its product's serial and sits on at most one card: two products
// sharing a serial, a released unit assigned again, and a card edit that a
// sync write lands in the middle of.
#include <gtest/gtest.h>
#include <QTest>

#include <thread>

#include "app/board/item_squares.h"
#include "app/handlers/item_handlers.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/handlers/unit_dialog_handlers.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/handlers/lookup_fixture.h"
#include "tests/support/fake_gh_harness.h"

namespace mw {
namespace {

class UnitKeys : public test::LookupTest {
 protected:
  void SetUp() override {
    test::LookupTest::SetUp();
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-lens", .name = "Lens", .github_issue_number = 5}));
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-case", .name = "Case", .github_issue_number = 6}));
    add_board_card("c-ann", "Ann", 41);
    add_board_card("c-bo", "Bo", 42);
    gh.ok(test::kIssueCreate, test::created_issue(88)).ok({"api"}, "9002\n");
  }

  std::optional<SerialInstance> unit_of(const std::string& product, const std::string& serial) {
    return repo->get_product_unit(product, serial).value_or(std::nullopt);
  }
  // Stores the unit on the card, with the card's reference to it.
  void put_unit(const std::string& serial, const std::string& product, const std::string& card,
                std::optional<std::int64_t> issue) {
    add_unit(serial, product, "Assigned", card, issue);
    Card stored = stored_card(card);
    actions::record_product_on_card(stored, product == "p-lens" ? "Lens" : "Case",
                                    ProductRef{product, serial, std::nullopt});
    ASSERT_TRUE(repo->upsert_card(stored));
  }
  void select_unit(const std::string& card, const std::string& serial, const std::string& product) {
    open_lookup_on(card, row_of(card));
    make_lookup_unit_selected(session)(serial, product, "");
  }
  void change_state(const std::string& product, const std::string& serial, const std::string& state, bool unassign) {
    make_on_product_change_unit_state(session)(product, serial);
    make_state_modal_confirmed(session)(serial, state, unassign);
  }
  // The issue numbers the queued unit edits write, in queue order.
  std::vector<std::int64_t> unit_edit_issues() {
    std::vector<std::int64_t> out;
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    for (const PendingEdit& edit : edits)
      if (edit.edit_type == "UpdateUnitState")
        out.push_back(nlohmann::json::parse(edit.payload)["issue_number"].get<std::int64_t>());
    return out;
  }
  bool holds(const std::string& card, const std::string& product, const std::string& serial) {
    return std::ranges::any_of(
        refs_of(card), [&](const ProductRef& ref) { return ref.product_id == product && ref.serial_id == serial; });
  }

  test::FakeGh gh{env};
};

// Lens and Case each have a unit with the serial of the row; every action
// on Case's unit leaves Lens's unit, its issue and its card as they were.
TEST_F(UnitKeys, TwoProductsWithOneSerialKeepTheirOwnUnits) {
  struct Row {
    const char* serial;
    std::optional<std::string> lens_card;  // Lens's unit is on it, referenced
    std::optional<std::string> case_card;
    std::optional<std::int64_t> case_issue;
    std::function<void(const std::string&)> act;  // on Case's unit
    std::string case_state;
    std::optional<std::string> case_card_after;
  };
  const std::vector<Row> rows = {
      {"L-1", std::nullopt, std::nullopt, std::nullopt,
       [&](const std::string& s) { make_lookup_create_unit(session)("p-case", s); }, "Available", std::nullopt},
      {"L-2", std::nullopt, std::nullopt, 12, [&](const std::string& s) { select_unit("c-ann", s, "p-case"); },
       "Assigned", "c-ann"},
      {"L-3", "c-bo", std::nullopt, 12, [&](const std::string& s) { select_unit("c-ann", s, "p-case"); }, "Assigned",
       "c-ann"},
      {"L-4", "c-bo", "c-ann", 12, [&](const std::string& s) { change_state("p-case", s, "Delivered", false); },
       "Delivered", "c-ann"},
      {"L-5", "c-bo", "c-ann", 12, [&](const std::string& s) { change_state("p-case", s, "Available", false); },
       "Available", std::nullopt},
  };
  for (const Row& row : rows) {
    const std::string serial = row.serial;
    if (row.lens_card)
      put_unit(serial, "p-lens", *row.lens_card, 11);
    else
      add_unit(serial, "p-lens", "Available", std::nullopt, 11);
    // Case's unit: made by the row itself when it has no issue yet.
    if (row.case_card)
      put_unit(serial, "p-case", *row.case_card, row.case_issue);
    else if (row.case_issue)
      add_unit(serial, "p-case", "Available", std::nullopt, row.case_issue);
    const SerialInstance lens = *unit_of("p-lens", serial);
    exec("DELETE FROM pending_edits;");

    row.act(serial);
    if (!row.case_issue) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return unit_of("p-case", serial)->github_issue_number.has_value(); }, 5000))
          << serial;
    }

    EXPECT_EQ(unit_of("p-lens", serial), lens) << serial;
    EXPECT_EQ(holds("c-bo", "p-lens", serial), row.lens_card.has_value()) << serial;
    const SerialInstance mine = *unit_of("p-case", serial);
    EXPECT_EQ(mine.state, row.case_state) << serial;
    EXPECT_EQ(mine.assigned_card_id, row.case_card_after) << serial;
    EXPECT_EQ(mine.github_issue_number, row.case_issue.value_or(88)) << serial;
    EXPECT_EQ(holds("c-ann", "p-case", serial), row.case_card_after == "c-ann") << serial;
    if (row.case_issue) {
      EXPECT_EQ(unit_edit_issues(), std::vector<std::int64_t>{12}) << serial;
    }
  }
}

// One card holds Lens's and Case's units of one serial, one of them also on
// another card. Each square is its own product's unit: drawn dimmed only
// when that unit is elsewhere, its click opens that unit's dialog, its state
// change and its removal reach that unit and reference only.
TEST_F(UnitKeys, TwoProductsSharingASerialOnOneCardKeepASquareEach) {
  const struct {
    const char* serial;
    const char* mine;   // its unit is on the card
    const char* other;  // its unit is on Bo's card, still referenced by this one
  } rows[] = {{"S-1", "p-lens", "p-case"}, {"S-2", "p-case", "p-lens"}};
  const auto name_of = [](const std::string& product) { return product == "p-lens" ? "Lens" : "Case"; };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.serial);
    const std::string serial = row.serial, mine = row.mine, other = row.other, card = "c-" + serial;
    add_board_card(card, "Cy", 43);
    add_unit(serial, mine, "Assigned", card, 21);
    add_unit(serial, other, "Assigned", "c-bo", 22);
    Card stored = stored_card(card);
    for (const char* product : {"p-lens", "p-case"})  // Lens's square first either way
      actions::record_product_on_card(stored, name_of(product), ProductRef{product, serial, std::nullopt});
    ASSERT_TRUE(repo->upsert_card(stored));
    reload_card_items(session.board.cards, *repo, card);
    session.board.redraw();
    const auto square_of = [&](const std::string& product) {
      const std::vector<ItemSquare>& squares = session.board.cards.row(*session.board.cards.find(card))->item_squares;
      const auto found = std::ranges::find(squares, unit_item_id(product, serial), &ItemSquare::item_id);
      return found == squares.end() ? std::optional<ItemSquare>() : *found;
    };
    ASSERT_EQ(square_ids(card), (std::vector<std::string>{"p-lens/" + serial, "p-case/" + serial}));
    EXPECT_FALSE(square_of(mine)->is_dimmed);
    EXPECT_TRUE(square_of(other)->is_dimmed);
    EXPECT_EQ(square_of(other)->product_id, other);

    // The click on this card's unit opens its state dialog; the change
    // reaches that unit and its issue only.
    const auto click = make_card_item_clicked(session);
    exec("DELETE FROM pending_edits;");
    click(row_of(card), unit_item_id(mine, serial), card);
    ASSERT_TRUE(window->get_state_modal_visible());
    EXPECT_FALSE(window->get_delete_modal_open());
    EXPECT_EQ(window->get_state_modal_serial(), serial);
    EXPECT_EQ(window->get_state_modal_product_name(), name_of(mine));
    make_state_modal_confirmed(session)(serial, "Processing", false);
    window->set_state_modal_visible(false);
    EXPECT_EQ(unit_of(mine, serial)->state, "Processing");
    EXPECT_EQ(unit_of(other, serial)->state, "Assigned");
    EXPECT_EQ(unit_edit_issues(), std::vector<std::int64_t>{21});

    // The click on the other unit offers to take it off this card; the
    // confirmation takes its reference and name only.
    click(row_of(card), unit_item_id(other, serial), card);
    ASSERT_TRUE(window->get_delete_modal_open());
    EXPECT_FALSE(window->get_state_modal_visible());
    EXPECT_EQ(window->get_delete_modal_title(), name_of(other));
    EXPECT_EQ(window->get_delete_modal_unit_serial(), serial);
    EXPECT_EQ(window->get_delete_modal_assigned_to(), "c-bo");
    EXPECT_EQ(window->get_delete_modal_item_index(), other == "p-lens" ? 0 : 1);
    make_delete_modal_confirmed(session)(window->get_delete_modal_card_index(), window->get_delete_modal_item_index());
    window->set_delete_modal_open(false);
    EXPECT_TRUE(holds(card, mine, serial));
    EXPECT_FALSE(holds(card, other, serial));
    EXPECT_EQ(stored_card(card).product_names, std::vector<std::string>{name_of(mine)});
    EXPECT_EQ(square_ids(card), std::vector<std::string>{unit_item_id(mine, serial)});
    EXPECT_FALSE(square_of(mine)->is_dimmed);
    EXPECT_EQ(unit_of(mine, serial)->assigned_card_id, card);
    EXPECT_EQ(unit_of(other, serial)->assigned_card_id, "c-bo");
  }
}

// A unit released in the state dialog leaves its card (whose issue is queued
// to say so); assigned to another card afterwards, it is on that card only.
TEST_F(UnitKeys, AReleasedUnitReassignedIsOnOneCard) {
  const struct {
    const char* serial;
    const char* state;
    bool unassign;
  } rows[] = {{"L-1", "Available", false}, {"L-2", "Processing", true}};
  for (const auto& row : rows) {
    add_unit(row.serial, "p-lens", "Available", std::nullopt, 11);
    select_unit("c-ann", row.serial, "p-lens");
    ASSERT_TRUE(holds("c-ann", "p-lens", row.serial)) << row.serial;
    exec("DELETE FROM pending_edits;");

    change_state("p-lens", row.serial, row.state, row.unassign);
    EXPECT_FALSE(holds("c-ann", "p-lens", row.serial)) << row.serial;
    EXPECT_TRUE(std::ranges::none_of(square_ids("c-ann"), [&](const std::string& id) {
      return id == "p-lens/" + std::string(row.serial);
    })) << row.serial;
    EXPECT_EQ(queued(), (std::vector<std::string>{"c-ann UpdateCardBody", "c-ann UpdateCardTitle",
                                                  "p-lens/" + std::string(row.serial) + " UpdateUnitState"}))
        << row.serial;

    select_unit("c-bo", row.serial, "p-lens");
    EXPECT_EQ(unit_of("p-lens", row.serial)->assigned_card_id, "c-bo") << row.serial;
    EXPECT_FALSE(holds("c-ann", "p-lens", row.serial)) << row.serial;
    EXPECT_TRUE(holds("c-bo", "p-lens", row.serial)) << row.serial;
  }
}

// The lookup's card edits read the card and save it whole; a sync thread that
// stores the card's status meanwhile waits for the save and is not undone.
TEST_F(UnitKeys, ASyncWriteDuringACardEditSurvives) {
  add_unit("L-1", "p-lens", "Assigned", "c-ann");
  const struct {
    const char* what;
    std::function<bool(Card&)> change;
  } rows[] = {
      {"product",
       [](Card& card) {
         actions::record_product_name(card, "Case");
         return true;
       }},
      {"unit",
       [](Card& card) {
         actions::record_product_on_card(card, "Lens", ProductRef{"p-lens", "L-1", "Lens"});
         return true;
       }},
      {"removal",
       [](Card& card) { return remove_card_item(card, actions::CardItem{.serial = "L-1", .name = "Lens"}); }},
  };
  for (const auto& row : rows) {
    ASSERT_TRUE(repo->set_card_shipment_status("c-ann", "Preparing"));
    std::thread sync;
    const bool saved = actions::edit_stored_card(*repo, "c-ann", [&](Card& card) {
      sync = std::thread([&] { (void)repo->set_card_shipment_status("c-ann", "In Transit"); });
      std::this_thread::sleep_for(std::chrono::milliseconds(200));  // room for the sync's write
      return row.change(card);
    });
    sync.join();
    EXPECT_TRUE(saved) << row.what;
    EXPECT_EQ(stored_card("c-ann").shipment_status, "In Transit") << row.what;
  }
}

}  // namespace
}  // namespace mw
