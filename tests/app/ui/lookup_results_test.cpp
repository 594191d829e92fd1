// The lookup's result rows: product headers with their counts, the unit list
// of the expanded product, which "+" raises what, the new-unit serial field,
// and the list's scroll extent.
#include "tests/app/ui/lookup_fixture.h"

namespace mw::test {
namespace {

TEST_F(LookupDialogTest, ProductRowsShowAvailabilityWithoutASearchAndMatchesWithOne) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[0].is_on_card = true;
  open(rows);
  ASSERT_EQ(shown("LookupProductRow").size(), 3u);
  QQuickItem* headset = shown_with_text("LookupProductRow", "Aurel Headset");
  ASSERT_NE(headset, nullptr);
  EXPECT_EQ(in_panel(headset), QRectF(24, 120, 432, 32));
  EXPECT_TRUE(holds_text(headset, "(2 avail, 1 assigned)"));
  EXPECT_EQ(find_item(headset, "LookupProductHeader")->opacity(), 0.4);
  EXPECT_EQ(find_item(headset, "LookupProductAddAction"), nullptr);
  // A product without units shows no count.
  QQuickItem* pad = shown_with_text("LookupProductRow", "Drift Controller");
  EXPECT_EQ(find_item(pad, "AvailabilityLine"), nullptr);
  EXPECT_EQ(in_panel(find_item(pad, "LookupProductAddAction")), QRectF(24 + 400, 120 + 32 + 4, 24, 24));
  ASSERT_NE(item("CreateNewProductButton"), nullptr);
  EXPECT_EQ(in_panel("CreateNewProductButton"), QRectF(24, 120 + 96, 432, 40));

  // With a search text the matches count replaces the availability.
  window->set_lookup_search_text("hs-00");
  rows[0].matching_unit_count = 1;
  rows.erase(rows.begin() + 1, rows.end());
  show_rows(rows);
  EXPECT_EQ(shown("LookupProductRow").size(), 1u);
  EXPECT_EQ(item("AvailabilityLine"), nullptr);
  ASSERT_NE(item("MatchCountLine"), nullptr);
  EXPECT_TRUE(holds_text(item("MatchCountLine"), "1 matches"));

  show_rows({});
  EXPECT_TRUE(shown("LookupProductRow").empty());
  EXPECT_EQ(in_panel("NoProductsMatchedNotice"), QRectF(24, 120, 432, 40));
  EXPECT_EQ(in_panel("CreateNewProductButton").top(), 160);
}

TEST_F(LookupDialogTest, AHeaderClickExpandsItsProductAndAnotherMovesTheExpansion) {
  open();
  click_on(shown_with_text("LookupProductRow", "Aurel Headset"));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p-headset");
  EXPECT_EQ(text_of("LookupExpandMarker"), "v");
  // Available label, two units, Assigned label, one unit, Create New Unit.
  EXPECT_EQ(shown("AvailableUnitRow").size(), 2u);
  EXPECT_EQ(shown("AssignedUnitRow").size(), 1u);
  EXPECT_EQ(in_panel("LookupUnitList"), QRectF(24, 152, 432, 20 + 56 + 20 + 36 + 28));
  EXPECT_EQ(in_panel(shown_with_text("AssignedUnitRow", "HS-104")), QRectF(24, 152 + 96, 432, 36));
  EXPECT_TRUE(holds_text(item("AssignedUnitCardLine"), "-> Mara Velde"));
  EXPECT_EQ(in_panel(shown_with_text("LookupProductRow", "Drift Controller")).top(), 152 + 160);
  EXPECT_EQ(list()->property("contentHeight").toDouble(), 3 * 32 + 160 + 40);

  click_on(shown_with_text("LookupProductRow", "Dock Charger"));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p-charger");
  EXPECT_EQ(shown("AvailableUnitRow").size(), 1u);
  EXPECT_TRUE(shown("AssignedUnitRow").empty());
  EXPECT_TRUE(shown("AssignedSectionLabel").empty());
  click_on(shown_with_text("LookupProductRow", "Dock Charger"));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");
  EXPECT_EQ(item("LookupUnitList"), nullptr);
  EXPECT_TRUE(raised.empty());
}

TEST_F(LookupDialogTest, UnitsFollowTheQueryAndTheCard) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[0].units[0].matches_query = false;
  rows[0].units[1].is_on_card = true;
  rows[0].units[2].assigned_card_name = "";
  window->set_lookup_expanded_product_id("p-headset");
  open(rows);
  ASSERT_EQ(shown("AvailableUnitRow").size(), 1u);
  QQuickItem* on_card = shown("AvailableUnitRow").front();
  EXPECT_TRUE(holds_text(on_card, "HS-002"));
  EXPECT_EQ(find_item(on_card, "AvailableUnitRow-background")->opacity(), 0.4);
  EXPECT_EQ(find_item(on_card, "AvailableUnitAction"), nullptr);
  EXPECT_EQ(item("AssignedUnitCardLine"), nullptr);
  // The label follows the count, not the query.
  EXPECT_EQ(shown("AvailableSectionLabel").size(), 1u);
}

struct PlusCase {
  const char* name;     // the "+" clicked
  const char* holding;  // a text of its row
  const char* raised;
};

TEST_F(LookupDialogTest, EachPlusRaisesItsCallbackWithTheRowsTexts) {
  const PlusCase cases[] = {
      {"LookupProductAddAction-area", "Drift Controller", "product_selected 2|p-pad|Drift Controller|"},
      {"AvailableUnitAction-area", "HS-002", "unit_selected HS-002|p-headset|card-1"},
      {"MoveUnitPrompt-area", "HS-104", ""},  // asks first (the move bar's tests)
      {"CreateNewUnitArea", "Create New Unit", ""},
  };
  window->set_lookup_expanded_product_id("p-headset");
  open();
  for (const PlusCase& plus : cases) {
    SCOPED_TRACE(plus.name);
    raised.clear();
    QQuickItem* target = nullptr;
    for (QQuickItem* candidate : shown(plus.name))
      if (holds_text(entry_of(candidate), plus.holding)) target = candidate;
    click_on(target);
    EXPECT_EQ(raised, plus.raised[0] ? std::vector<std::string>{plus.raised} : std::vector<std::string>{});
  }
  // The header's 18 px ends do not toggle; "+" never does.
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p-headset");
  QQuickItem* pad = shown_with_text("LookupProductRow", "Drift Controller");
  click(pad->mapToScene(QPointF(10, 16)));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p-headset");
}

TEST_F(LookupDialogTest, TheNewSerialFieldSendsTheTextAsTypedAndClosesItself) {
  window->set_lookup_expanded_product_id("p-charger");
  open();
  click_on("CreateNewUnitArea");
  ASSERT_NE(item("NewSerialField"), nullptr);
  EXPECT_EQ(window->get_lookup_new_unit_product_id(), "p-charger");
  // It opens with the caret: what is typed next is the serial, not a search.
  EXPECT_TRUE(item("NewSerialInput")->hasActiveFocus());
  EXPECT_EQ(in_panel("NewSerialField").size(), QSizeF(416, 36));
  ASSERT_NE(item("NewSerialPlaceholder"), nullptr);

  type(" CH-10 ");
  EXPECT_EQ(item("NewSerialPlaceholder"), nullptr);
  EXPECT_EQ(window->get_lookup_search_text(), "");
  EXPECT_EQ(window->get_lookup_new_unit_serial(), " CH-10 ");
  // Collapsing and expanding again keeps the text.
  window->set_lookup_expanded_product_id("");
  settle();
  window->set_lookup_expanded_product_id("p-charger");
  settle();
  EXPECT_EQ(item("NewSerialInput")->property("text").toString(), " CH-10 ");
  click_on("NewSerialOkArea");
  EXPECT_EQ(raised, (std::vector<std::string>{"create_unit p-charger| CH-10 "}));
  EXPECT_EQ(item("NewSerialField"), nullptr);
  EXPECT_EQ(window->get_lookup_new_unit_serial(), "");

  // Escape closes only the field; Enter sends even an empty serial.
  click_on("CreateNewUnitArea");
  click_on("NewSerialInput");
  type("x");
  key(Qt::Key_Escape);
  EXPECT_EQ(item("NewSerialField"), nullptr);
  EXPECT_EQ(raised.size(), 1u);
  click_on("CreateNewUnitArea");
  click_on("NewSerialInput");
  key(Qt::Key_Return);
  EXPECT_EQ(raised.back(), "create_unit p-charger|");
  EXPECT_EQ(item("NewSerialField"), nullptr);
}

// Rows replaced in another order (the model resets, the count stays) are
// measured again: the long name that went takes its width with it, and one
// that came brings it back.
TEST_F(LookupDialogTest, RowsReplacedInAnotherOrderAreMeasuredAgain) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[1].name = std::string(66, 'W');
  open(rows);
  ASSERT_GT(list()->property("contentWidth").toDouble(), 432);
  rows[1].name = "Drift Controller";
  show_rows({rows[2], rows[1], rows[0]});
  ASSERT_EQ(in_panel(shown_with_text("LookupProductRow", "Dock Charger")).top(), 120);
  EXPECT_EQ(list()->property("contentWidth").toDouble(), 432);
  rows[0].name = std::string(66, 'W');
  show_rows(rows);
  EXPECT_GT(list()->property("contentWidth").toDouble(), 432);
}

// Many products with a long unit list open in the middle: the view makes
// only what is on screen; scrolling to the end reaches the rows below the
// unit list and "Create New Product", and on the way up every unit.
TEST_F(LookupDialogTest, ExpandedRowsAndEverythingBelowThemCanBeScrolledTo) {
  std::vector<LookupProduct> rows;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "p-" + std::to_string(i);
    std::vector<LookupUnit> units;
    for (int u = 0; u < (i == 20 ? 60 : 0); ++u)
      units.push_back(lookup_unit(id, "U-" + std::to_string(u), "Available", true));
    rows.push_back(lookup_product(id, "Product " + std::to_string(i), std::move(units)));
  }
  window->set_lookup_expanded_product_id("p-20");
  open(rows);
  auto* view = list();
  EXPECT_LT(items("AvailableUnitRow").size(), 30u);  // only what is on screen, and a little more

  QMetaObject::invokeMethod(view, "positionViewAtEnd");
  settle();
  const QRectF viewport = geometry(view);
  // (the view settles its estimate of the rows above within a pixel)
  EXPECT_NEAR(geometry("CreateNewProductButton").bottom(), viewport.bottom(), 1);
  QQuickItem* last = shown_with_text("LookupProductRow", "Product 39");
  ASSERT_NE(last, nullptr);
  EXPECT_LT(items("AvailableUnitRow").size(), 30u);
  // Moving the expansion there keeps the user's place.
  const double last_top = geometry(last).top();
  click_on(last);
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p-39");
  EXPECT_EQ(geometry(shown_with_text("LookupProductRow", "Product 39")).top(), last_top);
  window->set_lookup_expanded_product_id("p-20");
  settle();

  // Every unit is reachable on the way up.
  for (int step = 0; step < 200 && !shown_with_text("AvailableUnitRow", "U-59"); ++step) {
    view->setProperty("contentY", view->property("contentY").toDouble() - 100);
    settle();
  }
  QQuickItem* last_unit = shown_with_text("AvailableUnitRow", "U-59");
  ASSERT_NE(last_unit, nullptr);
}

}  // namespace
}  // namespace mw::test
