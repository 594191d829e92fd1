#include "app/handlers/navigation_handlers.h"

#include <gmock/gmock.h>
#include <QTest>

#include "app/dashboard/window_rows.h"
#include "app/handlers/add_product_handlers.h"
#include "app/handlers/recipient_picker_handlers.h"
#include "app/handlers/refresh_handlers.h"
#include "app/handlers/sidebar_handlers.h"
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

// The keys in the search: Escape only takes them out, even with the sidebar
// and one of its editors open behind it; the next one reaches the editor.
TEST_F(Navigation, EscapeInTheSearchFieldGoesNoFurtherWhateverIsOpen) {
  window->set_sidebar_visible(true);
  window->set_editing_discord_username(true);
  window->set_search_text("z");
  window->set_text_input_focused(true);
  window->set_search_focused(true);
  escape();
  EXPECT_FALSE(window->get_search_focused());
  EXPECT_TRUE(window->get_editing_discord_username());
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_EQ(window->get_search_text(), "z");

  window->set_text_input_focused(false);
  escape();
  EXPECT_FALSE(window->get_editing_discord_username());
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_EQ(window->get_search_text(), "z");
}

// Back from a recipient closes the sidebar and leaves no tile chosen, so
// the grid draws none as selected.
TEST_F(Navigation, BackFromARecipientLeavesTheSidebarShowingNobody) {
  discovery().select_tab(mode_index(ViewMode::ByRecipient));
  make_tile_clicked(session)("Ann");
  ASSERT_TRUE(window->get_sidebar_visible());
  ASSERT_EQ(window->get_sidebar_recipient_id(), "Ann");
  escape();
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_EQ(window->get_sidebar_recipient_id(), "");
  EXPECT_FALSE(discovery().current().selected_tile);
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

TEST_F(Navigation, TabsClampAndLogTheModeTheyChose) {
  testing::internal::CaptureStderr();
  window->invoke_tab_clicked(7);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("[on_tab_clicked] index=7 mode=ByProductShipped all_cards_count=1\n"));
  EXPECT_EQ(window->get_active_mode_index(), 3);
  ASSERT_EQ(window->get_product_tiles().rows().size(), 1u);  // read from the store
  EXPECT_EQ(window->get_product_tiles().rows()[0].name, "Lens");
}

// Each view shows only its own panel, as it was left there: the recipient
// view Bea's sidebar, the product view the Lens detail. Whichever way the
// view changes, from a view with its panel open (an Rx editor in the sidebar,
// a unit singled out in the detail), the new view shows its own panel or
// none, the unit stays behind, and Escape closes what is shown.
TEST_F(Navigation, EachViewShowsOnlyItsOwnPanel) {
  add_recipient("Bea");
  session.board.cards.assign({test::board_card("Ann", "Ann"), test::board_card("Bea", "Bea")});
  window->on_mode_switch_up(make_mode_switch_up(session));
  window->on_mode_switch_down(make_mode_switch_down(session));
  window->on_card_jump_to_recipient(make_card_jump_to_recipient(session));
  enum Panel { None, Sidebar, Detail };
  const struct {
    const char* move;
    std::function<void()> go;
    int from_mode;
    Panel shown;
    const char* sidebar_name;
  } cases[] = {
      {"Down from the recipients", [&] { window->invoke_mode_switch_down(); }, 2, Detail, ""},
      {"Up from the recipients", [&] { window->invoke_mode_switch_up(); }, 2, None, ""},
      {"Down from the products", [&] { window->invoke_mode_switch_down(); }, 3, None, ""},
      {"Up from the products", [&] { window->invoke_mode_switch_up(); }, 3, Sidebar, "Bea"},
      {"Status tab from the recipients", [&] { window->invoke_tab_clicked(0); }, 2, None, ""},
      {"Ship date tab from the products", [&] { window->invoke_tab_clicked(1); }, 3, None, ""},
      {"Recipients tab from the recipients", [&] { window->invoke_tab_clicked(2); }, 2, Sidebar, "Bea"},
      {"Recipients tab from the products", [&] { window->invoke_tab_clicked(2); }, 3, Sidebar, "Bea"},
      {"Products tab from the recipients", [&] { window->invoke_tab_clicked(3); }, 2, Detail, ""},
      {"Products tab from the products", [&] { window->invoke_tab_clicked(3); }, 3, Detail, ""},
      {"a jump to Ann from the products", [&] { window->invoke_card_jump_to_recipient("Ann"); }, 3, Sidebar, "Ann"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.move);
    discovery().select_tab(3);
    discovery().select_tile("Lens");
    discovery().select_tab(2);
    discovery().select_tile("Bea");
    window->invoke_tab_clicked(c.from_mode);
    if (c.from_mode == 2) {
      ASSERT_TRUE(window->get_sidebar_visible());
      window->set_editing_rx_od(true);
    } else {
      ASSERT_TRUE(window->get_product_detail_visible());
      window->set_breadcrumb_label("SN-LENS-2");
      window->set_detail_selected_unit_index(0);
    }

    c.go();
    EXPECT_EQ(window->get_sidebar_visible(), c.shown == Sidebar);
    EXPECT_EQ(window->get_product_detail_visible(), c.shown == Detail);
    if (c.shown == Sidebar) {
      EXPECT_EQ(window->get_sidebar_name(), c.sidebar_name);
    }
    if (c.shown == Detail) {
      EXPECT_EQ(window->get_detail_product_name(), "Lens");
    }
    EXPECT_EQ(window->get_breadcrumb_label(), "");
    EXPECT_EQ(window->get_detail_selected_unit_index(), -1);
    // An editor (and its draft) stays only with the sidebar it was opened in.
    const bool same_sidebar = c.from_mode == 2 && c.shown == Sidebar;
    EXPECT_EQ(window->get_editing_rx_od(), same_sidebar);

    if (same_sidebar) escape();  // the editor first
    if (c.shown != None) escape();
    EXPECT_FALSE(window->get_sidebar_visible());
    EXPECT_FALSE(window->get_product_detail_visible());
  }

  // A sidebar closed by its own button stays closed when the view comes
  // back, over the recipient's cards; a jump to the recipient opens it.
  discovery().select_tab(2);
  discovery().select_tile("Bea");
  window->invoke_tab_clicked(2);
  ASSERT_TRUE(window->get_sidebar_visible());
  make_sidebar_close(session)();
  window->invoke_tab_clicked(0);
  window->invoke_tab_clicked(2);
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_EQ(discovery().current().selected_tile, "Bea");
  window->invoke_card_jump_to_recipient("Bea");
  EXPECT_TRUE(window->get_sidebar_visible());
}

// The header of a card without a recipient carries its order's key: it
// leads nowhere.
TEST_F(Navigation, AJumpFromACardWithoutARecipientLeadsNowhere) {
  CardViewModel order = test::board_card("Cy", "unassigned:order:4103");
  order.is_unassigned = true;
  test::set_recipient_id(order, order.package_id);
  session.board.cards.assign({test::board_card("Ann", "Ann"), order});
  window->on_card_jump_to_recipient(make_card_jump_to_recipient(session));
  for (const char* id : {"unassigned:order:4103", ""}) {
    window->invoke_card_jump_to_recipient(id);
    EXPECT_EQ(discovery().mode(), ViewMode::ByStatusUpdated) << id;
    EXPECT_FALSE(window->get_sidebar_visible()) << id;
  }

  // Without a configuration a tile only changes the selection.
  discovery().select_tab(2);
  connection.worker.reset();
  make_tile_clicked(session)("Ann");
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_EQ(discovery().current().tile_selected, true);
}

// An order given a recipient in the picker keeps its order's key as the
// card's key; its header leads to the chosen recipient, over its card.
TEST_F(Navigation, AJumpFromACardJustGivenARecipientLeadsToThatRecipient) {
  CardViewModel order = test::board_card("Zed", "unassigned:order:4103");
  order.is_unassigned = true;
  test::set_unassigned_customer_name(order, "Zed");
  session.board.cards.assign({test::board_card("Bob", "Bob"), order});
  window->on_card_jump_to_recipient(make_card_jump_to_recipient(session));
  apply_filters(*window, session.board.cards, discovery());
  const auto row_of = [&](std::string_view key) {
    for (const CardData& row : window->get_cards().rows())
      if (row.package_id == key) return row;
    ADD_FAILURE() << "no row " << key;
    return CardData{};
  };
  make_pick_recipient_clicked(session)(-1, "unassigned:order:4103");
  make_assign_recipient(session)(-1, "Ann");
  const CardData relabelled = row_of("unassigned:order:4103");
  EXPECT_EQ(relabelled.recipient_id, "Ann");

  window->invoke_card_jump_to_recipient(relabelled.recipient_id);
  EXPECT_EQ(discovery().mode(), ViewMode::ByRecipient);
  EXPECT_EQ(discovery().current().selected_tile, "Ann");
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_EQ(window->get_sidebar_name(), "Ann");
  EXPECT_EQ(window->get_sidebar_initial(), "A");
  ASSERT_EQ(window->get_cards().rows().size(), 1u);
  EXPECT_EQ(window->get_cards().rows()[0].package_id, "unassigned:order:4103");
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
    // The product view counts the products it shows.
    EXPECT_EQ(window->get_search_result_count(), static_cast<int>(c.shown.size())) << c.search;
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
