#include "app/handlers/navigation_handlers.h"

#include <gmock/gmock.h>
#include <QTest>

#include "app/dashboard/window_rows.h"
#include "app/handlers/add_product_handlers.h"
#include "app/handlers/refresh_handlers.h"
#include "tests/app/board/test_support.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

class Navigation : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    add_recipient("Ann");
    add_product("p1", "Lens");
    session.board.cards.assign({test::board_card("Ann", "Ann")});
    connection.use_store(repo, AppConfig{.shopify_store_slug = "s"});
    window->on_breadcrumb_back(make_breadcrumb_back(session));
    window->on_tab_clicked(make_tab_clicked(session));
    apply_filters(*window, session.board.cards, discovery());
  }

  DiscoveryState& discovery() { return session.board.dashboard.discovery; }
  void escape() { make_esc_pressed(session)(); }
};

TEST(PrintableText, OnlyNonEmptyTextWithoutControlCharacters) {
  for (const char* text : {"a", "é", "日本", " ", "a b"}) EXPECT_TRUE(is_printable_text(text)) << text;
  for (const char* text : {"", "\t", "\n", "\x7f", "\xc2\x85", "a\x1b"}) EXPECT_FALSE(is_printable_text(text)) << text;
}

TEST_F(Navigation, TypingPastTheSearchFieldAppendsFocusesAndFilters) {
  auto typed = make_character_pressed(session);
  typed("x");
  EXPECT_EQ(window->get_search_text(), "x");
  EXPECT_TRUE(window->get_search_focused());
  EXPECT_EQ(discovery().current().search_text, "x");
  EXPECT_TRUE(window->get_cards().rows().empty());
  typed("\t");
  typed("");
  EXPECT_EQ(window->get_search_text(), "x");
}

TEST_F(Navigation, EscapeClosesThePickerThenEditorsThenTheSidebar) {
  window->set_show_recipient_picker(true);
  window->set_sidebar_visible(true);
  window->set_editing_rx_od(true);
  escape();
  EXPECT_FALSE(window->get_show_recipient_picker());
  EXPECT_TRUE(window->get_editing_rx_od());
  escape();
  EXPECT_FALSE(window->get_editing_rx_od());
  EXPECT_TRUE(window->get_sidebar_visible());
  escape();  // through breadcrumb-back
  EXPECT_FALSE(window->get_sidebar_visible());
}

TEST_F(Navigation, EscapeInTheSearchFieldLeavesItThenClearsTheSearch) {
  discovery().set_search_text("ann");
  window->set_search_text("ann");
  window->set_text_input_focused(true);
  window->set_search_focused(true);
  escape();
  EXPECT_FALSE(window->get_search_focused());
  EXPECT_EQ(window->get_search_text(), "ann");
  EXPECT_FALSE(window->get_toast_visible());

  window->set_text_input_focused(false);
  escape();
  EXPECT_EQ(window->get_search_text(), "");
  EXPECT_EQ(window->get_toast_message(), "Search cleared");
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 5000));
}

TEST_F(Navigation, TwoQuickTopLevelEscapesGoBackToTheFirstMode) {
  discovery().select_tab(1);
  escape();
  EXPECT_EQ(window->get_toast_message(), "Filters cleared");
  escape();
  EXPECT_EQ(window->get_toast_message(), "Back to Status Updated");
  EXPECT_EQ(discovery().mode(), ViewMode::ByStatusUpdated);
  EXPECT_EQ(window->get_active_mode_index(), 0);
  EXPECT_TRUE(window->get_mode_hint_visible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_mode_hint_visible(); }, 5000));
}

// A chip is lit exactly while its filter is on: after "Filters cleared" the
// next click on a chip turns its filter on again.
TEST_F(Navigation, ChipsGoDarkWhenEscapeClearsTheFilters) {
  CardViewModel friend_card = test::board_card("Bo", "Bo");
  friend_card.set_purpose("Friend", "#336699");
  session.board.cards.assign({test::board_card("Ann", "Ann"), friend_card});
  update_status_chips(*window, discovery(), session.board.cards);
  const auto lit = [&] {
    std::vector<std::string> labels;
    for (const StatusChip& chip : window->get_status_chips().rows())
      if (chip.selected) labels.push_back(chip.label);
    return labels;
  };
  const auto chip_at = [&](std::string_view label) {
    const auto& rows = window->get_status_chips().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].label == label) return static_cast<int>(i);
    return -1;
  };
  const auto toggle = make_chip_toggled(session);
  toggle(chip_at("Delivered"));
  toggle(chip_at("Friend"));
  ASSERT_EQ(lit(), (std::vector<std::string>{"Delivered", "Friend"}));
  EXPECT_EQ(window->get_cards().rows().size(), 1u);

  escape();
  EXPECT_EQ(window->get_toast_message(), "Filters cleared");
  EXPECT_EQ(window->get_cards().rows().size(), 2u);
  EXPECT_EQ(lit(), std::vector<std::string>{});

  toggle(chip_at("Delivered"));
  EXPECT_EQ(lit(), std::vector<std::string>{"Delivered"});
  EXPECT_EQ(window->get_cards().rows().size(), 2u);
}

TEST_F(Navigation, TabsClampAndCloseWhatTheNewModeDoesNotShow) {
  window->set_sidebar_visible(true);
  testing::internal::CaptureStderr();
  window->invoke_tab_clicked(7);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("[on_tab_clicked] index=7 mode=ByProductShipped all_cards_count=1\n"));
  EXPECT_EQ(window->get_active_mode_index(), 3);
  EXPECT_FALSE(window->get_sidebar_visible());
  ASSERT_EQ(window->get_product_tiles().rows().size(), 1u);  // read from the store
  EXPECT_EQ(window->get_product_tiles().rows()[0].name, "Lens");

  window->set_product_detail_visible(true);
  window->set_sidebar_visible(true);
  window->invoke_tab_clicked(2);
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_FALSE(window->get_product_detail_visible());
}

TEST_F(Navigation, JumpingToARecipientOpensTheSidebarAndKeepsTheProductDetail) {
  discovery().select_tab(3);
  window->set_product_detail_visible(true);
  make_card_jump_to_recipient(session)("Ann");
  EXPECT_EQ(discovery().mode(), ViewMode::ByRecipient);
  EXPECT_EQ(discovery().current().selected_tile, "Ann");
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_EQ(window->get_sidebar_name(), "Ann");
  EXPECT_TRUE(window->get_product_detail_visible());

  // Without a configuration a tile only changes the selection.
  window->set_sidebar_visible(false);
  connection.worker.reset();
  make_tile_clicked(session)("Ann");
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_EQ(discovery().current().tile_selected, true);
}

TEST_F(Navigation, BreadcrumbBackRemovesTheUnitLevelBeforeTheTile) {
  discovery().select_tab(3);
  discovery().select_tile("Lens");
  window->set_breadcrumb_label("Lens / SN-1");
  window->set_detail_selected_unit_index(2);
  window->invoke_breadcrumb_back();
  EXPECT_EQ(window->get_detail_selected_unit_index(), -1);
  EXPECT_EQ(window->get_breadcrumb_label(), "");
  EXPECT_EQ(discovery().current().selected_tile, "Lens");

  window->set_product_detail_visible(true);
  window->invoke_breadcrumb_back();
  EXPECT_EQ(discovery().current().selected_tile, std::nullopt);
  EXPECT_FALSE(window->get_product_detail_visible());
}

TEST_F(Navigation, AnEmptySearchInTheProductViewReloadsTheTiles) {
  discovery().select_tab(3);
  auto searched = make_search_changed(session);
  searched("le");
  EXPECT_TRUE(window->get_product_tiles().rows().empty());
  searched("");
  EXPECT_EQ(window->get_product_tiles().rows().size(), 1u);
}

// A catalogue of three products, one no card carries, over two cards.
class ProductGridPaths : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    if (HasFatalFailure()) return;
    add_product("p-kit", "Kit Case");
    add_product("p-lens", "Lens");
    add_product("p-strap", "Strap");
    CardViewModel ann = test::board_card("Ann", "c1");
    CardViewModel bo = test::board_card("Bo", "c2");
    test::add_item(ann, "Lens");
    test::add_item(bo, "strap");
    session.board.cards.assign({ann, bo});
    window->on_tab_clicked(make_tab_clicked(session));
  }

  using Grid = std::vector<std::tuple<std::string, int, bool>>;  // name, recipient count, dimmed
  Grid grid() const {
    Grid tiles;
    for (const ProductTile& tile : window->get_product_tiles().rows())
      tiles.emplace_back(tile.name, tile.recipient_count, tile.dimmed);
    return tiles;
  }
  void click_products_tab() { window->invoke_tab_clicked(mode_index(ViewMode::ByProductShipped)); }

  test::FakeGh gh{env};
};

// The search narrows the grid to the products whose name holds it, in any
// letter case; the catalogue's and the cards' grids alike.
TEST_F(ProductGridPaths, TheSearchNarrowsTheGridToTheProductsNamedByIt) {
  click_products_tab();
  const auto searched = make_search_changed(session);
  const struct {
    const char* search;
    Grid shown;
  } cases[] = {
      {"LENS", {{"Lens", 1, false}}},
      {" a ", {{"Kit Case", 0, false}, {"Strap", 1, false}}},
      {"lenszz", {}},
      {"", {{"Kit Case", 0, false}, {"Lens", 1, false}, {"Strap", 1, false}}},
  };
  for (const auto& c : cases) {
    window->set_search_text(c.search);
    searched(c.search);
    EXPECT_EQ(grid(), c.shown) << c.search;
  }

  // Without a catalogue the grid comes from the cards' items.
  session.board.cards.set_catalogue({});
  searched("STR");
  EXPECT_EQ(grid(), (Grid{{"strap", 0, false}}));
}

// However the grid of one board state is reached, it is the grid the tab
// click shows for that state.
TEST_F(ProductGridPaths, OneBoardStateShowsOneGridHoweverItIsReached) {
  click_products_tab();
  EXPECT_EQ(grid(), (Grid{{"Kit Case", 0, false}, {"Lens", 1, false}, {"Strap", 1, false}}));

  gh.ok(test::kIssueCreate, test::created_issue(31));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/31"}, "3100\n");
  const auto escape = [&] {
    window->set_text_input_focused(false);
    make_esc_pressed(session)();
  };
  const struct {
    const char* way;
    std::function<void()> reach;
  } ways[] = {
      {"a key typed past the search field", [&] { make_character_pressed(session)("a"); }},
      {"typing in the search field", [&] { make_search_changed(session)("lens"); }},
      {"Escape clearing the search", escape},
      {"Escape clearing the filters", escape},
      {"a product added",
       [&] {
         window->set_add_product_visible(true);
         window->set_add_product_name("Mug");
         make_on_add_product_submit(session)();
         ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_visible(); }, 10000));
       }},
  };
  for (const auto& way : ways) {
    way.reach();
    EXPECT_TRUE(window->get_show_option_grid()) << way.way;
    const Grid reached = grid();
    click_products_tab();
    EXPECT_EQ(reached, grid()) << way.way;
  }
  EXPECT_EQ(grid(), (Grid{{"Kit Case", 0, false}, {"Lens", 1, false}, {"Mug", 0, false}, {"Strap", 1, false}}));
}

}  // namespace
}  // namespace mw
