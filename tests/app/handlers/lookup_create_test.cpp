#include <gtest/gtest.h>
#include <QTest>

#include <algorithm>
#include <map>

#include "app/handlers/unit_creation.h"
#include "platform/field_bounds.h"
#include "tests/app/board/test_support.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/handlers/lookup_fixture.h"
#include "tests/support/fake_gh_harness.h"

namespace mw {
namespace {

class LookupCreate : public test::LookupTest {
 protected:
  void SetUp() override {
    test::LookupTest::SetUp();
    // The image lookup must never reach a real store.
    env.unset("SHOPIFY_ACCESS_TOKEN");
    env.unset("SHOPIFY_SHOP_DOMAIN");
    add_product("p-lens", "Lens");
    add_board_card("c-ann", "Ann", 41);
    add_board_card("c-bo", "Bo");
    open_lookup_on("c-ann", 0);
  }

  // The issue creates gh received.
  std::vector<test::GhCall> created_issues() {
    std::vector<test::GhCall> out;
    for (auto& call : test::gh_work(gh))
      if (test::is_issue_create(call)) out.push_back(std::move(call));
    return out;
  }
  static std::string body_of(const test::GhCall& call) { return test::input_field(call, "body"); }
  static std::string label_of(const test::GhCall& call) {
    const auto request = nlohmann::json::parse(call.files.empty() ? "" : call.files.begin()->second, nullptr, false);
    return request.is_object() && request.contains("labels") ? request["labels"].at(0).get<std::string>() : "";
  }
  static std::string arg_after(const test::GhCall& call, const std::string& flag) {
    const auto at = std::ranges::find(call.args, flag);
    return at == call.args.end() || at + 1 == call.args.end() ? std::string{} : *(at + 1);
  }
  std::vector<Product> products_named(const std::string& name) {
    std::vector<Product> out;
    for (Product& product : repo->list_products().value_or(std::vector<Product>{}))
      if (product.name == name) out.push_back(std::move(product));
    return out;
  }

  test::FakeGh gh{env};
};

// --- A product itself put on the card.

TEST_F(LookupCreate, SelectingAProductAddsItsReferenceOnce) {
  add_unit("L-1", "p-lens", "Assigned", "c-ann");
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c-ann",
                                     .recipient_name = "Ann",
                                     .product_names = {"Lens"},
                                     .product_refs_json = product_refs_to_json({{"p-lens", "L-1", "Lens"}})}));
  const auto selected = make_lookup_product_selected(session);
  selected(0, "p-lens", "Lens", "");
  selected(0, "p-lens", "Lens", "");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{"p-lens", "L-1", "Lens"}, {"p-lens", std::nullopt, "Lens"}}));
  EXPECT_EQ(stored_card("c-ann").product_names, (std::vector<std::string>{"Lens"}));
  EXPECT_EQ(square_ids("c-ann").size(), 2u);
  EXPECT_EQ(client->added, (std::vector<std::string>{"c-ann|Lens||", "c-ann|Lens||"}));
  EXPECT_FALSE(window->get_lookup_modal_open());
  // The card's issue is queued to list the product, as for every item change.
  EXPECT_EQ(queued(), (std::vector<std::string>{"c-ann UpdateCardBody", "c-ann UpdateCardTitle"}));
  const auto edits = repo->list_pending_edits().value();
  EXPECT_NE(edits.front().payload.find("Lens"), std::string::npos);

  // No product id: the name only; the serial reaches only the command.
  open_lookup_on("c-bo", 1);
  selected(1, "", "Loose cable", "S-9");
  EXPECT_EQ(stored_card("c-bo").product_names, (std::vector<std::string>{"Loose cable"}));
  EXPECT_TRUE(refs_of("c-bo").empty());
  EXPECT_EQ(client->added.back(), "c-bo|Loose cable|S-9|");
}

TEST_F(LookupCreate, SelectingWithoutAStoredCardOrConfigurationStillClosesTheDialog) {
  std::vector<CardViewModel> cards(session.board.cards.begin(), session.board.cards.end());
  cards.push_back(test::board_card("Nobody", "c-none", ""));
  test::show_board(*window, session, std::move(cards));
  open_lookup_on("c-none", 2);
  make_lookup_product_selected(session)(2, "p-lens", "Lens", "");
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_FALSE(repo->get_card("c-none").value_or(std::nullopt));

  open_lookup_on("c-ann", 0);
  worker.reset();
  make_lookup_product_selected(session)(0, "p-lens", "Lens", "");
  EXPECT_TRUE(refs_of("c-ann").empty());
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(client->added.size(), 2u);

  open_lookup_on("", 9);  // no key and no row at the index
  make_lookup_product_selected(session)(9, "p-lens", "Lens", "");
  EXPECT_TRUE(window->get_lookup_modal_open());
}

// The create and select choices follow the dialog's card by its key, also
// after a sync re-sorted the board; a card gone from the board gets nothing.
TEST_F(LookupCreate, TheChoicesFollowTheDialogsCardByItsKey) {
  gh.ok(test::kIssueCreate, test::created_issue(80)).ok({"api"}, "9001\n");
  const int bo = row_of("c-bo");  // the row Ann was opened at now shows Bo
  make_lookup_product_selected(session)(bo, "p-lens", "Lens", "");
  open_lookup_on("c-ann", bo);
  make_lookup_create_product(session)(bo, "Tripod", "");
  EXPECT_EQ(stored_card("c-ann").product_names, (std::vector<std::string>{"Lens", "Tripod"}));
  EXPECT_TRUE(stored_card("c-bo").product_names.empty());

  open_lookup_on("c-gone", 0);
  make_lookup_product_selected(session)(0, "p-lens", "Lens", "");
  make_lookup_create_product(session)(0, "Monopod", "");
  EXPECT_TRUE(stored_card("c-bo").product_names.empty());
  EXPECT_TRUE(products_named("Monopod").empty());
  EXPECT_EQ(client->added.size(), 2u);
  EXPECT_TRUE(window->get_lookup_modal_open());
  EXPECT_TRUE(window->get_toast_is_warning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return created_issues().size() == 1; }, 5000));
}

// --- A new product made from the dialog.

TEST_F(LookupCreate, CreatingAProductStoresItPutsItOnTheCardAndOpensItsIssue) {
  gh.ok(test::kIssueCreate, test::created_issue(77)).ok({"api"}, "9001\n");
  make_lookup_create_product(session)(0, "Tripod", "https://shop.example/products/123/");

  const std::vector<Product> made = products_named("Tripod");
  ASSERT_EQ(made.size(), 1u);
  const Product& tripod = made[0];
  EXPECT_EQ(tripod.product_id.size(), 36u);
  EXPECT_EQ(tripod.shopify_product_url, "https://shop.example/products/123/");
  EXPECT_EQ(refs_of("c-ann"), (std::vector<ProductRef>{{tripod.product_id, std::nullopt, "Tripod"}}));
  EXPECT_EQ(client->added, (std::vector<std::string>{"c-ann|Tripod||123"}));
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(square_ids("c-ann").size(), 1u);
  // The board's catalogue and the product grid have the new product at once.
  EXPECT_TRUE(std::ranges::any_of(session.board.cards.catalogue(),
                                  [&](const Product& p) { return p.product_id == tripod.product_id; }));
  const auto tiles = window->get_product_tiles().rows();
  EXPECT_TRUE(std::ranges::any_of(tiles, [](const ProductTile& tile) { return tile.name == "Tripod"; }));

  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        auto stored = repo->get_product(tripod.product_id);
        return stored && *stored && (**stored).github_issue_number == 77;
      },
      5000));
  // The product's own create left the queue once it was made; the card's
  // issue is queued to list the product.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !is_queued(create_of(tripod)); }, 5000));
  EXPECT_EQ(queued(), (std::vector<std::string>{"c-ann UpdateCardBody", "c-ann UpdateCardTitle"}));
  const auto issues = created_issues();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(test::input_field(issues[0], "title"), "Tripod");
  EXPECT_EQ(label_of(issues[0]), "mw-product");
  EXPECT_EQ(body_of(issues[0]), "```json\n{\n  \"image_url\": null,\n  \"product_id\": \"" + tripod.product_id +
                                    "\",\n  \"schema_version\": 1,\n  \"shopify_product_url\": "
                                    "\"https://shop.example/products/123/\"\n}\n```");
}

TEST_F(LookupCreate, TwoProductsOfOneNameAndNoUrl) {
  gh.ok(test::kIssueCreate, test::created_issue(78)).ok({"api"}, "9001\n");
  const auto create = make_lookup_create_product(session);
  open_lookup_on("c-bo", 1);
  create(1, "Tripod", "");
  open_lookup_on("c-bo", 1);
  create(1, "Tripod", "");

  const std::vector<Product> made = products_named("Tripod");
  ASSERT_EQ(made.size(), 2u);
  EXPECT_NE(made[0].product_id, made[1].product_id);
  EXPECT_FALSE(made[0].shopify_product_url);
  EXPECT_EQ(stored_card("c-bo").product_names, (std::vector<std::string>{"Tripod"}));
  EXPECT_EQ(refs_of("c-bo").size(), 2u);
  EXPECT_EQ(client->added, (std::vector<std::string>{"c-bo|Tripod||", "c-bo|Tripod||"}));

  ASSERT_TRUE(QTest::qWaitFor([&] { return created_issues().size() == 2; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !is_queued(create_of(made[0])) && !is_queued(create_of(made[1])); }, 5000));
  EXPECT_TRUE(queued().empty());  // Bo's card has no issue
  EXPECT_NE(body_of(created_issues()[0]).find("\"shopify_product_url\": null"), std::string::npos);
}

// Without a configuration there is no store, so no queue: a product's issue
// is made only through its queued create, and none is made.
TEST_F(LookupCreate, WithoutAConfigurationNothingIsStoredOrFiled) {
  gh.ok(test::kIssueCreate, test::created_issue(79)).ok({"api"}, "9001\n");
  worker.reset();
  make_lookup_create_product(session)(0, "Tripod", "");
  EXPECT_TRUE(products_named("Tripod").empty());
  EXPECT_TRUE(refs_of("c-ann").empty());
  EXPECT_FALSE(window->get_lookup_modal_open());
  QTest::qWait(300);
  EXPECT_TRUE(created_issues().empty());
}

// --- A new unit made from the dialog.

TEST_F(LookupCreate, CreatingAUnitStoresItTrimmedAndOpensItsSubIssue) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-cam", .name = "Camera", .github_issue_number = 5}));
  gh.ok(test::kIssueCreate, test::created_issue(88)).ok({"api"}, "9002\n");
  const auto& dirty = session.board.catalog_dirty;
  catalogue.push_back(CatalogueEntry{});
  make_lookup_create_unit(session)("p-cam", "  C-1 \t");

  ASSERT_TRUE(unit("C-1"));
  EXPECT_EQ(unit("C-1")->state, "Available");
  EXPECT_TRUE(dirty->load());
  EXPECT_TRUE(catalogue.empty());
  EXPECT_TRUE(window->get_lookup_modal_open());  // the dialog stays

  ASSERT_TRUE(QTest::qWaitFor([&] { return unit("C-1")->github_issue_number == 88; }, 5000));
  const auto issues = created_issues();
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(test::input_field(issues[0], "title"), "Camera (C-1)");
  EXPECT_EQ(label_of(issues[0]), "mw-product-unit");
  EXPECT_EQ(body_of(issues[0]),
            "```json\n{\n  \"assigned_card_id\": null,\n  \"product_id\": \"p-cam\",\n  \"schema_version\": 1,\n"
            "  \"serial_id\": \"C-1\",\n  \"state\": \"Available\"\n}\n```");
}

TEST_F(LookupCreate, AnExistingUnitKeepsItsStateAndAProductWithoutIssueGetsNone) {
  add_unit("L-1", "p-lens", "Assigned", "c-ann");
  const auto& dirty = session.board.catalog_dirty;
  make_lookup_create_unit(session)("p-lens", "L-1");
  EXPECT_EQ(unit("L-1")->state, "Assigned");
  EXPECT_EQ(unit("L-1")->assigned_card_id, "c-ann");
  EXPECT_TRUE(dirty->load());
  QTest::qWait(200);
  EXPECT_TRUE(created_issues().empty());
}

// A serial gets one sub-issue, from the lookup or the product detail: a second
// create while the first issue is on its way, or one after it is stored,
// starts none.
TEST_F(LookupCreate, ASerialGetsOneSubIssueHoweverOftenItIsCreated) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-cam", .name = "Camera", .github_issue_number = 5}));
  gh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(88), .delay_ms = 300})
      .ok({"api"}, "9002\n");
  const auto from_lookup = make_lookup_create_unit(session);
  const auto from_detail = make_on_product_create_unit_with_serial(session);
  using Create = std::function<void(const std::string&)>;
  const Create lookup = [&](const std::string& serial) { from_lookup("p-cam", serial); };
  const Create detail = [&](const std::string& serial) { from_detail("p-cam", serial); };
  const struct {
    std::string serial;
    Create first, second;
  } cases[] = {{"C-1", lookup, lookup}, {"C-2", detail, detail}, {"C-3", lookup, detail}};
  for (const auto& c : cases) {
    c.first(c.serial);
    c.second(c.serial);  // while the first issue is being created
    ASSERT_TRUE(QTest::qWaitFor([&] { return unit(c.serial)->github_issue_number == 88; }, 5000)) << c.serial;
    c.second(c.serial);  // its issue is stored
  }
  QTest::qWait(400);
  std::map<std::string, int> per_title;
  for (const auto& call : created_issues()) ++per_title[test::input_field(call, "title")];
  EXPECT_EQ(per_title, (std::map<std::string, int>{{"Camera (C-1)", 1}, {"Camera (C-2)", 1}, {"Camera (C-3)", 1}}));
}

TEST_F(LookupCreate, ABlankSerialOrAnUnknownProductStoresNothing) {
  const auto& dirty = session.board.catalog_dirty;
  catalogue.push_back(CatalogueEntry{});
  const auto create = make_lookup_create_unit(session);
  create("p-lens", "   ");
  EXPECT_EQ(catalogue.size(), 1u);  // kept
  create("p-none", "X-1");
  EXPECT_TRUE(catalogue.empty());  // emptied before the product was read
  EXPECT_FALSE(unit("X-1"));
  EXPECT_FALSE(dirty->load());
}

// A NUL would cut the issue title short of what the store keeps; a line
// feed would split it.
// The lookup's create forms keep the bounds the products sync reads the
// issues back with: past them the lookup stays open with a warning, and
// nothing is stored, put on the card, queued or sent.
TEST_F(LookupCreate, ANameURLOrSerialPastItsBoundIsRefusedWithTheLookupOpen) {
  const std::string past(bounds::kTextBytes + 1, 'n');
  const struct {
    std::string name, url, toast;
  } refused[] = {
      {past, "", "Product name is too long (at most 4096 bytes)"},
      {"Tripod", "https://shop.example/products/" + past, "Shopify URL is too long (at most 4096 bytes)"},
  };
  for (const auto& r : refused) {
    window->set_toast_visible(false);
    make_lookup_create_product(session)(0, r.name, r.url);
    EXPECT_TRUE(window->get_toast_visible());
    EXPECT_EQ(window->get_toast_message(), r.toast);
    EXPECT_TRUE(window->get_lookup_modal_open());
  }
  EXPECT_TRUE(products_named(past).empty());
  EXPECT_TRUE(products_named("Tripod").empty());
  EXPECT_TRUE(refs_of("c-ann").empty());
  EXPECT_TRUE(client->added.empty());
  // A serial past its bound, the unit's id in its issue's body, likewise.
  window->set_toast_visible(false);
  make_lookup_create_unit(session)("p-lens", past);
  EXPECT_EQ(window->get_toast_message(), "Serial number is too long (at most 4096 bytes)");
  EXPECT_FALSE(unit(past));
  EXPECT_TRUE(queued().empty());
  QTest::qWait(50);
  EXPECT_TRUE(created_issues().empty());
}

TEST_F(LookupCreate, SerialsAndNamesWithControlCharactersAreRefused) {
  using namespace std::string_literals;
  catalogue.push_back(CatalogueEntry{});
  for (const std::string& text : {"X-1\nX-2"s, "X-1\0evil"s, "X\x1b[2J"s}) {
    make_lookup_create_unit(session)("p-lens", text);
    EXPECT_FALSE(unit(text)) << text;
    make_lookup_create_product(session)(0, text, "");
    EXPECT_TRUE(products_named(text).empty()) << text;
  }
  EXPECT_EQ(catalogue.size(), 1u);
  EXPECT_FALSE(session.board.catalog_dirty->load());
  EXPECT_TRUE(window->get_lookup_modal_open());
  QTest::qWait(50);
  EXPECT_TRUE(created_issues().empty());
}

}  // namespace
}  // namespace mw
