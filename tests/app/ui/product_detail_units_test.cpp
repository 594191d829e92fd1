// The product detail's unit list: rows at their pitch, the selection a
// click writes before the window hears of it, the unit search, the empty
// notice, and a long list that scrolls with only the rows on screen made.
#include "tests/app/ui/product_detail_fixture.h"

namespace mw {
namespace {

using test::detail_unit;
using test::find_item;
using test::ProductDetailTest;

TEST_F(ProductDetailTest, RowsStandFourApartAndNeverOverlap) {
  show_product({detail_unit("SN-1"), detail_unit("SN-2", "Assigned", "Ada Lovelace"), detail_unit("SN-3")});
  window->set_detail_selected_unit_index(1);
  window->set_breadcrumb_label("SN-2");
  settle();
  const double list_top = in_panel("unit-list-area").y();
  // A row with a card line is 52 high and the next one starts 4 below it.
  const struct {
    int index;
    double top, height;
  } rows[] = {{0, 4, 40}, {1, 48, 52}, {2, 104, 40}};
  for (const auto& r : rows) {
    EXPECT_EQ(in_panel(find_item(row(r.index), QStringLiteral("unit-row-box"))),
              QRectF(12, list_top + r.top, 296, r.height))
        << r.index;
  }
  EXPECT_EQ(in_panel(item("DetailUnitSelectionBar")).height(), 52);
  EXPECT_EQ(find_item(row(1), QStringLiteral("DetailUnitStateBadge"))->property("text").toString(), "Ada Lovelace");
  EXPECT_EQ(find_item(row(0), QStringLiteral("DetailUnitStateBadge")), nullptr);
  EXPECT_EQ(item("NoUnitsNotice"), nullptr);
  // The lowest strip of the selected row is its own, the next row's top is
  // the next row's.
  click(panel()->mapToScene(QPointF(150, list_top + 48 + 50)));
  EXPECT_EQ(window->get_breadcrumb_label(), "");
  click(panel()->mapToScene(QPointF(150, list_top + 104 + 2)));
  EXPECT_EQ(window->get_breadcrumb_label(), "SN-3");
}

TEST_F(ProductDetailTest, StatePillIsAtLeast70AndGrowsWithItsText) {
  show_product({detail_unit("SN-1", "Available"), detail_unit("SN-2", "Return Underway with a long note")});
  QQuickItem* short_pill = find_item(row(0), QStringLiteral("unit-state-pill"));
  QQuickItem* long_pill = find_item(row(1), QStringLiteral("unit-state-pill"));
  EXPECT_EQ(short_pill->width(), 70);
  EXPECT_EQ(in_panel(short_pill).right(), 308 - 8);
  EXPECT_GT(long_pill->width(), 70);
  EXPECT_EQ(long_pill->width(),
            find_item(row(1), QStringLiteral("unit-state-text"))->property("implicitWidth").toDouble() + 12);
  EXPECT_EQ(color_of(short_pill), QColor(0x2d, 0x6b, 0x2d));
}

TEST_F(ProductDetailTest, ARowClickWritesTheSelectionThenRaisesOnce) {
  show_product({detail_unit("SN-1"), detail_unit("SN-2"), detail_unit("SN-3")});
  click_row(2);
  click_row(2);
  click_row(2);
  click_row(0);  // moves the selection without clearing it first
  EXPECT_EQ(raised, (std::vector<std::string>{"selection P1 SN-3 [2 SN-3]", "selection P1  [-1 ]",
                                              "selection P1 SN-3 [2 SN-3]", "selection P1 SN-1 [0 SN-1]"}));
  EXPECT_EQ(color_of(find_item(row(0), QStringLiteral("unit-row-box"))), QColor("#2a3050"));
  EXPECT_EQ(color_of(find_item(row(2), QStringLiteral("unit-row-box"))), QColor(Qt::transparent));
  EXPECT_EQ(items("DetailUnitSelectionBar").size(), 1u);
  EXPECT_NE(item("ChangeStateButton"), nullptr);

  // The window's back action clears it through the same values.
  window->set_detail_selected_unit_index(-1);
  window->set_breadcrumb_label("");
  settle();
  EXPECT_TRUE(items("DetailUnitSelectionBar").empty());
  EXPECT_EQ(item("ChangeStateButton"), nullptr);
}

TEST_F(ProductDetailTest, TheSelectedRowIsTheBreadcrumbsUnitWhereverTheRowsPutIt) {
  show_product({detail_unit("SN-1"), detail_unit("SN-2"), detail_unit("SN-3")});
  click_row(1);
  // A narrower list puts another unit at the stored index: it is not marked.
  window->set_detail_units({detail_unit("SN-1"), detail_unit("SN-3")});
  settle();
  EXPECT_TRUE(items("DetailUnitSelectionBar").empty());
  window->set_detail_units({detail_unit("SN-2")});
  settle();
  EXPECT_EQ(color_of(find_item(row(0), QStringLiteral("unit-row-box"))), QColor("#2a3050"));
  // Clicking it clears the selection.
  click_row(0);
  EXPECT_EQ(raised.back(), "selection P1  [-1 ]");
}

TEST_F(ProductDetailTest, RowsShowTheHoverLookOnlyWhileNotSelected) {
  show_product({detail_unit("SN-1"), detail_unit("SN-2")});
  QQuickItem* first = find_item(row(0), QStringLiteral("unit-row-box"));
  hover(centre(item("archive-button")));
  hover(centre(first));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(first) == QColor("#2d3348"); }, 1000));
  click_row(0);
  EXPECT_EQ(color_of(first), QColor("#2a3050"));
}

TEST_F(ProductDetailTest, EveryEditOfTheSearchGoesOutAndTheHandlersRowsNarrowTheList) {
  show_product({detail_unit("AB-1"), detail_unit("CD-2")});
  window->on_detail_unit_search_changed([this](const std::string& text) {
    raised.push_back("search " + text);
    std::vector<DetailUnit> kept;
    for (const char* serial : {"AB-1", "CD-2"})
      if (std::string(serial).starts_with(text)) kept.push_back(detail_unit(serial));
    window->set_detail_units(std::move(kept));
  });
  EXPECT_EQ(text_of("UnitSearchPlaceholder"), "Find serial units");
  click_item("unit-search-input");
  type("AB");
  EXPECT_EQ(item("UnitSearchPlaceholder"), nullptr);
  EXPECT_EQ(items("DetailUnitRow").size(), 1u);
  type("X");
  EXPECT_TRUE(items("DetailUnitRow").empty());
  EXPECT_EQ(text_of("NoUnitsNotice"), "No units created yet. Use + to add the first unit.");
  EXPECT_EQ(in_panel("NoUnitsNotice"),
            QRectF(12, in_panel("unit-list-area").y() + 4, 296, item("NoUnitsNotice")->height()));
  key(Qt::Key_Return);  // does nothing further
  for (int i = 0; i < 3; ++i) key(Qt::Key_Backspace);
  EXPECT_EQ(raised,
            (std::vector<std::string>{"search A", "search AB", "search ABX", "search AB", "search A", "search "}));
  EXPECT_EQ(items("DetailUnitRow").size(), 2u);
  EXPECT_NE(item("UnitSearchPlaceholder"), nullptr);
}

TEST_F(ProductDetailTest, ALongListMakesOnlyVisibleRowsAndScrollsToTheLastAndTheEntry) {
  std::vector<DetailUnit> units;
  for (int i = 0; i < 2000; ++i) units.push_back(detail_unit("SN-" + std::to_string(10000 + i)));
  show_product(std::move(units));
  // The rows on screen and the view's small cache beyond them.
  EXPECT_LT(items("DetailUnitRow").size(), 40u);

  QQuickItem* list = item("unit-list");
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  settle();
  ASSERT_NE(row(1999), nullptr);
  EXPECT_LE(geometry(find_item(row(1999), QStringLiteral("unit-row-box"))).bottom(),
            geometry("unit-list-area").bottom());
  click_row(1999);
  EXPECT_EQ(window->get_breadcrumb_label(), "SN-11999");

  // The entry opened from the top of the list is brought into view.
  list->setProperty("contentY", list->property("originY").toDouble() - 4);
  settle();
  click_item("add-unit-touch");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QQuickItem* entry = item("SerialEntry");
        return entry && geometry(entry).bottom() <= geometry("unit-list-area").bottom() &&
               geometry(entry).top() >= geometry("unit-list-area").top();
      },
      2000));
  EXPECT_EQ(geometry("SerialEntry").top(), geometry(find_item(row(1999), QStringLiteral("unit-row-box"))).top() + 44);
}

}  // namespace
}  // namespace mw
