// The lookup dialog with the application's own handlers and a real store: a
// card's "+" opens it, typing narrows the products, and a unit held by
// another card moves after its question.
#include <QtQuickTest/quicktest.h>
#include <QTest>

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
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->quick_window()));
  }
  void settle() {
    test::settle();
    QQuickTest::qWaitForPolish(window->quick_window());
  }
  QQuickItem* item(const char* name) { return find_item(*window, QString::fromLatin1(name)); }
  void click_on(QQuickItem* found) {
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(window->quick_window(), Qt::LeftButton, {},
                      found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint());
    settle();
  }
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

}  // namespace
}  // namespace mw::test
