// The lookup dialog with the application's own handlers and a real store: a
// card's "+" opens it, typing narrows the products, and a unit held by
// another card moves after its question; a narrower search and every new
// opening leave the list where its rows can be read whole.
#include <QtQuickTest/quicktest.h>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "tests/app/handlers/lookup_fixture.h"

namespace mw::test {
namespace {

class LookupWiringTest : public LookupTest {
 protected:
  void SetUp() override {
    LookupTest::SetUp();
    if (HasFatalFailure()) return;
    window->on_card_add_item(make_card_add_item(session));
    window->on_lookup_search_changed(make_lookup_search_changed(session));
    window->on_lookup_close(make_lookup_close(session));
    window->on_lookup_unit_force_reassign(make_lookup_unit_force_reassign(session));
    window->on_lookup_product_selected(make_lookup_product_selected(session));
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->quick_window()));
  }
  void settle() {
    test::settle();
    QQuickTest::qWaitForPolish(window->quick_window());
  }
  QQuickItem* item(const char* name) { return find_item(*window, QString::fromLatin1(name)); }
  void click(QPointF at) {
    QTest::mouseClick(window->quick_window(), Qt::LeftButton, {}, at.toPoint());
    settle();
  }
  void click_on(QQuickItem* found) {
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(window->quick_window(), Qt::LeftButton, {},
                      found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint());
    settle();
  }
  // Visits `at` and everything under it, in tree order.
  static void each_item(QQuickItem* at, const std::function<void(QQuickItem*)>& visit) {
    visit(at);
    for (QQuickItem* child : at->childItems()) each_item(child, visit);
  }
  // The card's own "+" (its tile's add-item square, drawn only under the
  // pointer; its touch area takes the click anyway).
  QQuickItem* plus_of(const std::string& card_key) {
    QQuickItem* found = nullptr;
    each_item(window->quick_window()->contentItem(), [&](QQuickItem* at) {
      if (at->objectName() != QLatin1String("add-item-square")) return;
      for (QQuickItem* up = at; up; up = up->parentItem())
        if (up->property("card_key").toString().toStdString() == card_key) found = at;
    });
    return found;
  }
  void type(const std::string& text) {
    for (const char key : text) QTest::keyClick(window->quick_window(), key);
    settle();
  }
  QQuickItem* list() { return item("lookup-result-list"); }
  double list_value(const char* name) { return list()->property(name).toDouble(); }
  static QRectF in_window(QQuickItem* found) { return QRectF(found->mapToScene(QPointF(0, 0)), found->size()); }
  // The product rows the list draws, each as its name's and its "+"'s
  // rectangles in the window ("+" empty when the row has none).
  struct DrawnRow {
    QString name;
    QRectF name_box;
    QRectF plus_box;
  };
  std::vector<DrawnRow> drawn_rows() {
    std::vector<DrawnRow> out;
    each_item(list(), [&](QQuickItem* at) {
      if (at->objectName() != QLatin1String("LookupProductRow") || !at->isVisible()) return;
      QQuickItem* name = find_item(at, QStringLiteral("LookupProductName"));
      QQuickItem* plus = find_item(at, QStringLiteral("LookupProductAddAction"));
      out.push_back({name->property("text").toString(), in_window(name), plus ? in_window(plus) : QRectF()});
    });
    return out;
  }
  // The lookup's touch areas that show the pointer over them.
  std::vector<std::string> lit_areas() {
    std::vector<std::string> out;
    each_item(item("lookup-panel"), [&](QQuickItem* at) {
      if (at->property("containsMouse").toBool()) out.push_back(at->objectName().toStdString());
    });
    return out;
  }
  // Turns the mouse wheel over the list, one notch at a time, each left to
  // come to rest.
  void wheel_down(int notches) {
    const QPointF at = in_window(list()).center();
    for (int i = 0; i < notches; ++i) {
      QWheelEvent wheel(at, window->quick_window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      wheel.setTimestamp(static_cast<ulong>(i + 1) * 1000);
      QGuiApplication::sendEvent(window->quick_window(), &wheel);
      QTest::qWait(20);
      (void)QTest::qWaitFor([&] { return !list()->property("moving").toBool(); }, 3000);
    }
    settle();
  }
  // A name of 66 characters, wider than the list.
  static constexpr const char* kLongName = "Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND A CASE";
};

TEST_F(LookupWiringTest, ACardsPlusOpensTheLookupAndAMovedUnitReachesTheCard) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-headset", .name = "Aurel Headset"}));
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-pad", .name = "Drift Controller"}));
  add_board_card("card-1", "Ines Okafor");
  add_board_card("card-2", "Mara Velde");
  add_unit("HS-001", "p-headset", "Available");
  add_unit("HS-104", "p-headset", "Assigned", "card-2");
  settle();

  click_on(item("add-item-square"));
  ASSERT_TRUE(window->get_lookup_modal_open());
  EXPECT_EQ(item("lookup-card-line")->property("text").toString(), "Adding item to Ines Okafor");
  EXPECT_TRUE(item("lookup-search-input")->hasActiveFocus());
  EXPECT_EQ(window->get_lookup_results().count(), 2);

  for (const char key : std::string("104")) QTest::keyClick(window->quick_window(), key);
  settle();
  ASSERT_EQ(window->get_lookup_results().count(), 1);
  ASSERT_NE(item("MatchCountLine"), nullptr);
  click_on(item("LookupProductHeaderArea"));
  EXPECT_EQ(item("AvailableUnitRow"), nullptr);  // HS-001 does not match
  click_on(item("MoveUnitPrompt-area"));
  EXPECT_EQ(item("MoveUnitQuestion")->property("text").toString(),
            "HS-104 is assigned to Mara Velde. Move it to this card?");
  click_on(item("MoveItArea"));

  EXPECT_EQ(unit("HS-104")->assigned_card_id, "card-1");
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(window->get_lookup_search_text(), "");
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");
  EXPECT_EQ(item("MoveUnitChoice"), nullptr);
  // The keys go back to the window.
  EXPECT_TRUE(item("key-handler")->hasActiveFocus());
}

// With a product too long for the list, the content is wider than the list
// and its right edge shows more; a search that leaves only short rows
// brings the content back to the list's width: every row shows its "+",
// no edge shows more, and the edge's place scrolls nothing, also when the
// list had been scrolled sideways before the search.
TEST_F(LookupWiringTest, ASearchThatLeavesShortRowsShrinksTheContentToThem) {
  ASSERT_EQ(std::string_view(kLongName).size(), 66u);
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"p-long", kLongName}, {"p-lens", "Lumen Lens Kit"}, {"p-case", "Kit Case"}, {"p-strap", "Strap Kit"}})
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = id, .name = name}));
  add_board_card("card-bea", "Bea Lindqvist");
  settle();

  for (const bool scrolled_first : {false, true}) {
    SCOPED_TRACE(scrolled_first ? "scrolled sideways first" : "from the start");
    click_on(plus_of("card-bea"));
    ASSERT_TRUE(window->get_lookup_modal_open());
    ASSERT_EQ(drawn_rows().size(), 4u);
    ASSERT_GT(list_value("contentWidth"), 432);
    QQuickItem* after = item("lookup-more-after");
    QQuickItem* before = item("lookup-more-before");
    ASSERT_TRUE(after->property("more").toBool());
    if (scrolled_first) {
      click_on(after);
      ASSERT_GT(list_value("contentX"), 0);
    }

    type("Kit");
    ASSERT_EQ(window->get_lookup_results().count(), 3);
    const QRectF view = in_window(list());
    const std::vector<DrawnRow> rows = drawn_rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(list_value("contentWidth"), 432);
    EXPECT_EQ(list_value("contentX"), 0);
    for (const DrawnRow& row : rows) {
      SCOPED_TRACE(row.name.toStdString());
      EXPECT_TRUE(view.contains(row.plus_box)) << row.plus_box.x() << " in " << view.x() << "+" << view.width();
      EXPECT_GE(row.name_box.left(), view.left());
    }
    EXPECT_FALSE(after->property("more").toBool());
    EXPECT_FALSE(before->property("more").toBool());
    // Where the arrow stood, right of the "+": nothing moves.
    QTest::qWait(600);
    click(QPointF(view.right() - 4, view.top() + 16));
    EXPECT_EQ(list_value("contentX"), 0);
    for (const DrawnRow& row : drawn_rows()) EXPECT_GE(row.name_box.left(), view.left()) << row.name.toStdString();

    QTest::keyClick(window->quick_window(), Qt::Key_Escape);
    settle();
    ASSERT_FALSE(window->get_lookup_modal_open());
  }
}

// The dialog is kept between openings; each one starts at the top left,
// wherever the last was left: scrolled sideways and down by the wheel.
TEST_F(LookupWiringTest, EveryOpeningStartsAtTheTopLeft) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-long", .name = kLongName}));
  for (int i = 0; i < 20; ++i)
    ASSERT_TRUE(repo->upsert_product(
        Product{.product_id = "p-" + std::to_string(10 + i), .name = "Product " + std::to_string(10 + i)}));
  add_board_card("card-bea", "Bea Lindqvist");
  add_board_card("card-cy", "Cy Moreau");
  settle();

  click_on(plus_of("card-bea"));
  ASSERT_TRUE(window->get_lookup_modal_open());
  click_on(item("lookup-more-after"));
  ASSERT_GT(list_value("contentX"), 0);
  wheel_down(5);
  ASSERT_GT(list_value("contentY"), list_value("originY"));
  QTest::keyClick(window->quick_window(), Qt::Key_Escape);
  settle();
  ASSERT_FALSE(window->get_lookup_modal_open());

  click_on(plus_of("card-cy"));
  ASSERT_TRUE(window->get_lookup_modal_open());
  EXPECT_EQ(item("lookup-card-line")->property("text").toString(), "Adding item to Cy Moreau");
  EXPECT_EQ(list_value("contentX"), 0);
  EXPECT_EQ(list_value("contentY"), list_value("originY"));
  EXPECT_FALSE(item("lookup-more-before")->property("more").toBool());
  EXPECT_TRUE(item("lookup-more-after")->property("more").toBool());
  // The first product stands at the list's top, its name whole.
  const QRectF view = in_window(list());
  const std::vector<DrawnRow> rows = drawn_rows();
  ASSERT_FALSE(rows.empty());
  const auto first = std::ranges::min_element(rows, {}, [](const DrawnRow& row) { return row.name_box.top(); });
  EXPECT_EQ(first->name_box.top(), view.top());
  EXPECT_EQ(first->name_box.left(), view.left() + 24);
  // Nothing is lit that the pointer left as the last opening hid: not the
  // row it rested on, nor the "+" that closed the dialog.
  QTest::mouseMove(window->quick_window(), QPoint(600, 120));
  settle();
  EXPECT_EQ(lit_areas(), std::vector<std::string>{});
  click_on(item("LookupProductAddAction"));
  ASSERT_FALSE(window->get_lookup_modal_open());
  click_on(plus_of("card-bea"));
  ASSERT_TRUE(window->get_lookup_modal_open());
  EXPECT_EQ(lit_areas(), std::vector<std::string>{});
}

}  // namespace
}  // namespace mw::test
