// Going back from a recipient's view to the grid, by the breadcrumb's arrow
// or by Escape, with the application's own handlers over a real store: the
// sidebar closes, no tile is drawn as chosen any more, and the grid looks
// as it did before any choice.
#include <QtQuickTest/quicktest.h>
#include <QImage>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <string_view>

#include "app/dashboard/window_rows.h"
#include "app/handlers/navigation_handlers.h"
#include "tests/app/board/test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw::test {
namespace {

class RecipientGridBack : public DbTest, protected SessionFixture {
 protected:
  // The order matters: the recipients, the store, the handlers and the cards must all be in place
  // before the tab click, which runs the handler registered just above and switches to the
  // recipient grid.
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(window);
    for (const char* name : {"Ann", "Bea", "Cy"}) add_recipient(name);
    connection.use_store(repo, AppConfig{.shopify_store_slug = "s"});
    window->on_tile_clicked(make_tile_clicked(session));
    window->on_breadcrumb_back(make_breadcrumb_back(session));
    window->on_esc_pressed(make_esc_pressed(session));
    window->on_tab_clicked(make_tab_clicked(session));
    session.board.cards.assign({board_card("Ann", "c-ann"), board_card("Bea", "c-bea"), board_card("Cy", "c-cy")});
    window->invoke_tab_clicked(mode_index(ViewMode::ByRecipient));
    ASSERT_TRUE(window->show());
    // Mouse events and window grabs need a window that is really on screen, so the tests start
    // only after it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->quick_window()));
    settle();
  }
  void settle() {
    test::settle();
    QQuickTest::qWaitForPolish(window->quick_window());
  }
  QQuickItem* item(const char* name) { return find_item(*window, QString::fromLatin1(name)); }
  // Tiles share one object name, so the walk goes depth first through the visual children and
  // compares the name text inside each tile. It returns nullptr when no tile carries the name.
  QQuickItem* tile(const char* name) {
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
      if (at->objectName() == QLatin1String("RecipientTileView") &&
          find_item(at, QStringLiteral("RecipientTileName"))->property("text").toString() == QLatin1String(name))
        return at;
      for (QQuickItem* child : at->childItems())
        if (QQuickItem* found = walk(child)) return found;
      return nullptr;
    };
    return walk(window->quick_window()->contentItem());
  }
  // What the window draws of the tile, with the pointer away from it.
  QImage picture_of_tile(const char* name) {
    // A pointer resting on the tile after a click could leave its hover look in the picture. The
    // tile is looked up only after settling, since the grid may have built new items by then.
    QTest::mouseMove(window->quick_window(), QPoint(1195, 755));
    QTest::qWait(50);
    settle();
    QQuickItem* found = tile(name);
    if (!found) return {};
    const QRectF at(window_pos(found), found->size());
    return window->quick_window()->grabWindow().copy(at.toRect());
  }
  void click_on(QQuickItem* found) {
    ASSERT_NE(found, nullptr);
    QTest::mouseClick(window->quick_window(), Qt::LeftButton, {},
                      found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint());
    settle();
  }
};

TEST_F(RecipientGridBack, BackToTheGridLeavesNoTileChosen) {
  const QImage before = picture_of_tile("Bea");
  // A missing tile gives a null image, and two null images compare equal, so the reference must be
  // a real picture.
  ASSERT_FALSE(before.isNull());
  // Both ways run in the same window, so the second round also shows that the first return left
  // the grid usable.
  for (const char* way : {"arrow", "escape"}) {
    SCOPED_TRACE(way);
    click_on(tile("Bea"));
    ASSERT_TRUE(window->get_sidebar_visible());
    // Proves that the tile was really chosen. Otherwise the final picture would match simply
    // because nothing had happened.
    ASSERT_EQ(window->get_sidebar_recipient_id(), "Bea");
    if (std::string_view(way) == "arrow") {
      click_on(item("BreadcrumbBack"));
    } else {
      QTest::keyClick(window->quick_window(), Qt::Key_Escape);
      settle();
    }
    EXPECT_FALSE(window->get_sidebar_visible());
    EXPECT_EQ(window->get_sidebar_recipient_id(), "");
    ASSERT_TRUE(window->get_show_recipient_grid());
    // Compares the drawn pixels, which catches a highlight that stays on the tile although the
    // sidebar's own values are already reset.
    EXPECT_EQ(picture_of_tile("Bea"), before);
  }
}

}  // namespace
}  // namespace mw::test
