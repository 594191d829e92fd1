/*
 * Drives the handlers behind the product detail panel and checks the board rows, panel fields,
 * pictures and opened links that result. The fixture stores one product with three units; a test
 * puts cards on the session's board, calls a handler made from that session and reads the outcome
 * from the window. The handlers share the window's state: a unit search needs a product id in the
 * detail, and it finds the selected unit by the breadcrumb.
 */
#include "app/handlers/product_handlers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/dashboard/product_detail.h"
#include "app/remote/product_image_cache.h"
#include "app/window/main_window.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_xdg_open.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

// The recipient also becomes the recipient id, so two cards made with the same one belong to one
// recipient. It is moved from only after board_card has used it.
CardViewModel card(std::string package, std::string recipient, std::vector<std::string> serials) {
  CardViewModel card = test::board_card(recipient, std::move(package), "");
  test::set_recipient_id(card, std::move(recipient));
  for (std::string& serial : serials) test::add_unit(card, "Headset", std::move(serial), "P");
  return card;
}

// Product P has issue 70. Of its three units only AB-001 has an issue of its own, 71, and a card
// it is assigned to, C2.
class ProductDetail : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    // An ASSERT that fails in the base SetUp only returns from that function, so without this
    // check the steps below would run on a half-made fixture.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "P", .name = "Headset", .github_issue_number = 70}));
    // The serials differ under search: "ab" is found in AB-001 and XAB-9, but not in A-B, where
    // the hyphen parts the letters.
    for (const auto& [serial, issue] : std::vector<std::pair<std::string, std::optional<std::int64_t>>>{
             {"AB-001", 71}, {"XAB-9", std::nullopt}, {"A-B", std::nullopt}})
      ASSERT_TRUE(repo->upsert_serial_instance(
          SerialInstance{.serial_id = serial, .product_id = "P", .state = "Available", .github_issue_number = issue}));
    add_card("C2");
    ASSERT_TRUE(repo->set_serial_state("P", "AB-001", "Assigned", std::string("C2"), std::nullopt));
  }

  void show(std::vector<CardViewModel> cards) {
    session.board.cards.assign(std::move(cards));
    session.board.redraw();
  }
  // Read from the window and not from the session, so the tests see narrowing and order as drawn.
  std::vector<std::string> shown_packages() const {
    std::vector<std::string> ids;
    for (const CardData& row : window->get_cards().rows()) ids.push_back(row.package_id);
    return ids;
  }
};

TEST_F(ProductDetail, SelectingAUnitNarrowsTheBoardToItsCardsOwnCardFirst) {
  // C2 stands last on the board but comes first once narrowed, because the store assigns AB-001 to
  // it; C1 also lists the serial and follows, and C9 with A-B drops out.
  show({card("C1", "Ann", {"AB-001"}), card("C9", "Bo", {"A-B"}), card("C2", "Cy", {"AB-001"})});
  auto select = make_on_product_unit_selection_changed(session);

  select("P", "");
  EXPECT_EQ(window->get_detail_issue_url(), "https://github.com/Harbrook/lumet-dispatch/issues/70");
  select("P", "AB-001");
  EXPECT_EQ(window->get_detail_issue_url(), "https://github.com/Harbrook/lumet-dispatch/issues/71");
  EXPECT_EQ(shown_packages(), (std::vector<std::string>{"C2", "C1"}));
  EXPECT_EQ(window->get_search_result_count(), 2);

  select("P", "XAB-9");  // no issue of its own: the product's link, not the earlier unit's
  EXPECT_EQ(window->get_detail_issue_url(), "https://github.com/Harbrook/lumet-dispatch/issues/70");
  EXPECT_TRUE(shown_packages().empty());
  select("P", "");  // the product brings the whole board back
  EXPECT_EQ(shown_packages().size(), 3u);
}

TEST_F(ProductDetail, TwoCardsOfOneRecipientShowOnceEachOwnCardFirst) {
  show({card("C1", "Ann", {"AB-001"}), card("C2", "Ann", {"AB-001"})});
  make_on_product_unit_selection_changed(session)("P", "AB-001");
  EXPECT_EQ(shown_packages(), (std::vector<std::string>{"C2", "C1"}));
}

TEST_F(ProductDetail, UnitSearchKeepsSerialsContainingTheTextIgnoringCase) {
  auto search = make_detail_unit_search_changed(session);
  const auto serials = [&] {
    std::vector<std::string> out;
    for (const DetailUnit& unit : window->get_detail_units().rows()) out.push_back(unit.serial_id);
    return out;
  };
  search("ab");  // no product in the detail: nothing
  EXPECT_TRUE(serials().empty());
  window->set_detail_product_id("P");
  search("ab");
  EXPECT_EQ(serials(), (std::vector<std::string>{"AB-001", "XAB-9"}));
  search("");
  // Rows come in serial order, not in the order stored: A-B leads because a hyphen sorts before B.
  EXPECT_EQ(serials(), (std::vector<std::string>{"A-B", "AB-001", "XAB-9"}));

  // The search outlives the panel: the product shown again keeps it, and
  // another product starts without it.
  search("ab");
  ASSERT_TRUE(load_product_detail(*window, *repo, session.board.cards.models(), "Headset"));
  EXPECT_EQ(window->get_detail_unit_search(), "ab");
  EXPECT_EQ(serials(), (std::vector<std::string>{"AB-001", "XAB-9"}));
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "Q", .name = "Lens"}));
  ASSERT_TRUE(load_product_detail(*window, *repo, session.board.cards.models(), "Lens"));
  EXPECT_EQ(window->get_detail_unit_search(), "");
}

// Whenever the unit rows are written again, the selection follows the
// selected serial (the breadcrumb) to its new row, or goes with the
// breadcrumb when the unit is no longer listed.
TEST_F(ProductDetail, TheSelectionFollowsItsSerialWhenTheUnitRowsChange) {
  window->set_detail_product_id("P");
  window->set_breadcrumb_label("XAB-9");
  // Row 0 is A-B, which does not fit the breadcrumb XAB-9: the first search must go by the serial,
  // not keep the old index.
  window->set_detail_selected_unit_index(0);
  auto search = make_detail_unit_search_changed(session);
  const struct {
    const char* search;
    int index;
    const char* breadcrumb;
  } cases[] = {{"", 2, "XAB-9"}, {"ab", 1, "XAB-9"}, {"a-", -1, ""}, {"", -1, ""}};
  // The cases build on each other. The full list puts XAB-9 at 2, "ab" drops A-B and moves it to
  // 1, and "a-" leaves A-B alone, so index and breadcrumb are cleared. The last search lists XAB-9
  // again, but with the breadcrumb gone nothing selects it.
  for (const auto& c : cases) {
    search(c.search);
    EXPECT_EQ(window->get_detail_selected_unit_index(), c.index) << c.search;
    EXPECT_EQ(window->get_breadcrumb_label(), c.breadcrumb) << c.search;
  }
}

// The board stays narrowed to a unit's cards only while the unit search
// keeps that unit selected.
TEST_F(ProductDetail, AUnitSearchThatDropsTheSelectedUnitBringsTheWholeBoardBack) {
  show({card("C1", "Ann", {"AB-001"}), card("C9", "Bo", {"A-B"}), card("C2", "Cy", {"AB-001"})});
  window->set_detail_product_id("P");
  make_on_product_unit_selection_changed(session)("P", "AB-001");
  window->set_breadcrumb_label("AB-001");
  auto search = make_detail_unit_search_changed(session);
  const struct {
    const char* search;
    const char* breadcrumb;
    std::size_t cards;
  } cases[] = {{"ab", "AB-001", 2}, {"xab", "", 3}, {"", "", 3}};
  // "ab" still lists AB-001, so its two cards stay. "xab" lists only XAB-9, which clears the
  // breadcrumb and brings back all three cards, and emptying the search afterwards does not narrow
  // the board again.
  for (const auto& c : cases) {
    search(c.search);
    EXPECT_EQ(window->get_breadcrumb_label(), c.breadcrumb) << c.search;
    EXPECT_EQ(shown_packages().size(), c.cards) << c.search;
    EXPECT_EQ(window->get_search_result_count(), static_cast<int>(c.cards)) << c.search;
  }
}

TEST_F(ProductDetail, ViewIssueOpensTheBreadcrumbUnitsIssueElseTheProducts) {
  const std::filesystem::path bin = env.root() / "bin";
  std::filesystem::create_directories(bin);
  // A script that logs its first argument, one line per link opened. Its directory goes in front
  // of PATH below, so it is found before a real xdg-open.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << (env.root() / "opened.log").string()
                                  << "\"\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
  auto view = make_on_product_sidecar_view_issue(session);

  window->set_breadcrumb_label("AB-001");
  view("P");
  window->set_breadcrumb_label("XAB-9");
  view("P");
  make_on_product_sidecar_view_shopify(session)("P");  // no store page: nothing
  // context refers to connection.worker, so this takes the configuration away from the handler
  // made next, whose click must add no line to the log.
  context.reset();
  make_on_product_sidecar_view_issue(session)("P");
  std::stringstream opened;
  opened << std::ifstream(env.root() / "opened.log").rdbuf();
  EXPECT_EQ(opened.str(),
            "https://github.com/Harbrook/lumet-dispatch/issues/71\n"
            "https://github.com/Harbrook/lumet-dispatch/issues/70\n");
}

TEST_F(ProductDetail, ViewShopifyOpensOnlyAPageOfTheStoresAdmin) {
  test::FakeXdgOpen opener(env);
  // The slug decides which admin pages count as the store's: the same myshopify.com path is opened
  // under s1 and refused under s2.
  connection.config = AppConfig{.shopify_store_slug = "s1"};
  const struct {
    std::string url;
    bool opens;
  } cases[] = {
      {"https://admin.shopify.com/store/s1/products/9", true},
      {"https://s1.myshopify.com/admin/products/9", true},
      {"https://s2.myshopify.com/admin/products/9", false},
      {"https://shop.example/products/dock", false},
      {"discord://-/users/1", false},
  };
  auto view = make_on_product_sidecar_view_shopify(session);
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "S", .name = "Dock", .shopify_product_url = c.url}));
    // Hidden before each click, or a toast from an earlier case would be taken for this one's.
    window->set_toast_visible(false);
    view("S");
    if (c.opens) expected.push_back(c.url);
    EXPECT_EQ(window->get_toast_visible(), !c.opens) << c.url;
    if (!c.opens) {
      EXPECT_EQ(window->get_toast_message(), "Failed to open Shopify URL: not an https page of admin.shopify.com");
    }
  }
  view("missing");
  EXPECT_EQ(opener.opened(), expected);
}

TEST_F(ProductDetail, RefreshProductsGivesSquaresTheCachedImageOfTheirProduct) {
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  const auto cache_file = [](std::string_view product_id) { return cache_path_for_url(product_id, "p.png").value(); };
  const auto cache = [&](std::string_view product_id) {
    std::filesystem::create_directories(cache_file(product_id).parent_path());
    ASSERT_TRUE(picture.save(QString::fromStdString(cache_file(product_id).string())));
  };
  cache("U");  // a product the catalogue does not hold
  CardViewModel shown = card("C1", "Ann", {"AB-001"});
  test::add_unit(shown, "Unknown", "x", "V");
  test::add_unit(shown, "Unknown", "y", "U");
  // A square's product is shared and const, so it is copied, changed and put back as a new object;
  // other holders keep the old one.
  const auto change_product = [&](std::size_t square, const std::function<void(Product&)>& change) {
    Product product = *shown.item_facts[square].product;
    change(product);
    shown.item_facts[square].product = std::make_shared<const Product>(std::move(product));
  };
  change_product(0, [](Product& p) { p.name = "  HEADSET "; });  // matched trimmed, in any letter case
  change_product(2, [](Product& p) { p.image_url = "https://img.example/u.png"; });
  show({shown});
  EXPECT_FALSE(window->get_cards().rows()[0].item_squares[0].has_image);

  // A picture given to the product since: the catalogue has its address.
  ASSERT_TRUE(repo->set_product_image_url("P", "https://img.example/p.png"));
  cache("P");
  make_refresh_products(session)();
  const std::vector<ItemSquare>& squares = window->get_cards().rows()[0].item_squares;
  EXPECT_TRUE(squares[0].has_image);
  // Converted to the drawn picture's format first, so a file that loads in another format does not
  // make equal pixels compare unequal.
  EXPECT_EQ(load_image_file(squares[0].image.path).convertToFormat(picture.format()), picture);
  EXPECT_FALSE(squares[1].has_image);
  EXPECT_TRUE(squares[2].has_image);  // no such product: left alone

  std::filesystem::remove(cache_file("P"));  // nothing cached any more: the image goes
  make_refresh_products(session)();
  // The address is still stored for P; the missing file alone takes the flag and the image away.
  EXPECT_FALSE(window->get_cards().rows()[0].item_squares[0].has_image);
  EXPECT_TRUE(window->get_cards().rows()[0].item_squares[0].image.empty());
}

}  // namespace
}  // namespace mw
