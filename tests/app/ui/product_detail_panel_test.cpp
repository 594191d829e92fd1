// The product detail panel's frame: when it exists and where, its header
// with the picture and the two link rows, the footer's buttons, and what
// survives hiding it.
#include "tests/app/ui/product_detail_fixture.h"

namespace mw {
namespace {

using test::find_item;
using test::ProductDetailTest;

TEST_F(ProductDetailTest, ShowsWhileVisibleAndNoOptionGridBesideTheBreadcrumbRule) {
  show_product();
  EXPECT_EQ(geometry("ProductDetail"), QRectF(60 + 802, 72 + 6, 320, 616));
  window->set_show_filtered_breadcrumb(true);
  settle();
  EXPECT_EQ(geometry("ProductDetail"), QRectF(60 + 802, 104 + 6, 320, 584));
  EXPECT_EQ(in_panel("footer-row"), QRectF(0, 584 - 48, 320, 48));
  window->set_show_option_grid(true);
  settle();
  EXPECT_EQ(item("ProductDetail"), nullptr);
  window->set_show_option_grid(false);
  window->set_product_detail_visible(false);
  settle();
  EXPECT_EQ(item("ProductDetail"), nullptr);
}

TEST_F(ProductDetailTest, LinksPassTheProductIdAndNoticesStandInWhileThereIsNone) {
  show_product();
  EXPECT_EQ(text_of("product-name-text"), "Headset");
  EXPECT_EQ(text_of("issue-link-text"), "https://github.com/Harbrook/lumet-dispatch/issues/70");
  EXPECT_EQ(item("ShopifyNotLinkedNotice"), nullptr);
  EXPECT_EQ(item("IssueNotSyncedNotice"), nullptr);
  EXPECT_EQ(in_panel("ProductPageLink"), QRectF(12, in_panel("ProductPageLink").y(), 296, 18));
  // Anywhere on the row counts, also right of the text.
  click(item("ProductPageLink")->mapToScene(QPointF(280, 9)));
  click(item("ProductIssueLink")->mapToScene(QPointF(290, 9)));
  EXPECT_EQ(raised, (std::vector<std::string>{"view_shopify P1", "view_issue P1"}));

  raised.clear();
  window->set_detail_shopify_url("");
  window->set_detail_issue_url("");
  settle();
  EXPECT_EQ(text_of("ShopifyNotLinkedNotice"), "Not linked");
  EXPECT_EQ(text_of("IssueNotSyncedNotice"), "Not synced");
  EXPECT_EQ(item("ProductPageLink"), nullptr);
  click_item("ShopifyNotLinkedNotice");
  click_item("IssueNotSyncedNotice");
  EXPECT_TRUE(raised.empty());
  // A link row and its notice take the same place.
  window->set_detail_issue_url("https://github.com/Harbrook/lumet-dispatch/issues/71");
  settle();
  EXPECT_EQ(in_panel("issue-label").bottom() + 8, in_panel("ProductIssueLink").y());

  // A long address is cut inside the panel's 12 px margin; a short one keeps
  // its own width.
  const struct {
    const char* url;
    bool cut;
  } urls[] = {
      {"https://github.com/Harbrook/lumet-dispatch-with-a-much-longer-repository-name/issues/123456", true},
      {"https://github.com/H/l/issues/7", false},
  };
  for (const auto& u : urls) {
    window->set_detail_issue_url(u.url);
    settle();
    QQuickItem* text = item("issue-link-text");
    EXPECT_EQ(text->property("truncated").toBool(), u.cut) << u.url;
    EXPECT_LE(in_panel("issue-link-text").right(), 320 - 12) << u.url;
    EXPECT_LE(text->property("contentWidth").toDouble(), text->width()) << u.url;
    EXPECT_EQ(text_of("issue-link-text"), u.url);
    // The pointer on a cut address shows it whole.
    EXPECT_EQ(tip_shows(text), u.cut) << u.url;
    EXPECT_EQ(tip_of(text)->property("text").toString(), QString::fromUtf8(u.url));
  }
}

TEST_F(ProductDetailTest, ImageSquareShowsPictureOrPlaceholderAndAsksForAPicture) {
  show_product();
  EXPECT_EQ(in_panel("image-box-touch"), QRectF(12, 12, 64, 64));
  EXPECT_EQ(text_of("ProductDetailImagePlaceholder"), "?");
  EXPECT_EQ(item("ProductDetailImage"), nullptr);
  EXPECT_EQ(item("ProductDetailImageIcon"), nullptr);
  hover(centre(item("image-box-touch")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(item("image-box")) == QColor("#2a3050"); }, 1000));
  click_item("image-box-touch");

  QImage picture(128, 64, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  window->set_detail_image(picture);
  window->set_detail_has_image(true);
  window->set_detail_product_id("");  // passed on unchanged
  settle();
  EXPECT_EQ(item("ProductDetailImagePlaceholder"), nullptr);
  ASSERT_NE(item("ProductDetailImage"), nullptr);
  EXPECT_EQ(in_panel("ProductDetailImage"), QRectF(12, 12, 64, 64));
  click_item("ProductDetailImage");
  EXPECT_EQ(raised, (std::vector<std::string>{"set_image P1", "set_image "}));

  // The picture is fitted whole: a wide one leaves the frame above and below.
  // It is decoded on QML's loader thread, so wait for it to be drawn.
  const QPoint square = item("image-box")->mapToScene(QPointF(0, 0)).toPoint();
  QImage shot;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        shot = root->grabWindow();
        return QColor(shot.pixel(square + QPoint(32, 32))) == QColor(Qt::red);
      },
      5000));
  EXPECT_NE(QColor(shot.pixel(square + QPoint(32, 8))), QColor(Qt::red));
}

TEST_F(ProductDetailTest, ASelectedUnitShowsBadgeSerialLineAndChangeStateBesideArchive) {
  show_product({test::detail_unit("SN-1")});
  EXPECT_EQ(in_panel("archive-button"), QRectF(12, 616 - 48 + 6, 296, 36));
  EXPECT_EQ(item("ChangeStateButton"), nullptr);

  window->set_breadcrumb_label("SN-1");
  settle();
  EXPECT_EQ(text_of("ProductDetailImageLabel"), "SN-1");
  EXPECT_EQ(in_panel("ProductDetailImageIcon"), QRectF(12 + 42, 12 + 42, 20, 20));
  const QRectF change = in_panel("ChangeStateButton");
  const QRectF archive = in_panel("archive-button");
  EXPECT_EQ(change.left(), 12);
  EXPECT_EQ(change.right() + 8, archive.left());
  EXPECT_EQ(archive.right(), 308);
  EXPECT_EQ(change.height(), 36);
  EXPECT_GT(archive.width(), change.width());  // the longer label keeps its extra width

  click_item("ChangeStateButton");
  click_item("archive-button");
  EXPECT_EQ(raised, (std::vector<std::string>{"change_state P1 SN-1 [-1 SN-1]", "archive P1"}));
  EXPECT_EQ(window->get_breadcrumb_label(), "SN-1");  // the selection stays

  window->set_breadcrumb_label("");
  settle();
  EXPECT_EQ(item("ChangeStateButton"), nullptr);
  EXPECT_EQ(item("ProductDetailImageLabel"), nullptr);
  EXPECT_EQ(item("ProductDetailImageIcon"), nullptr);
}

TEST_F(ProductDetailTest, ArchiveButtonLooksFollowHoverAndPress) {
  show_product();
  QQuickItem* button = item("archive-button");
  EXPECT_EQ(color_of(button), QColor(Qt::transparent));
  hover(centre(button));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(button) == QColor("#3a2a1a"); }, 1000));
  QTest::mousePress(root, Qt::LeftButton, {}, centre(button).toPoint());
  EXPECT_EQ(color_of(button), QColor("#c0a060"));
  EXPECT_EQ(color_of(item("archive-text")), QColor(Qt::white));
  QTest::mouseRelease(root, Qt::LeftButton, {}, centre(button).toPoint());
  EXPECT_EQ(raised, std::vector<std::string>{"archive P1"});
}

// The search is the window's: it comes back with the panel, and the window
// emptying it (another product shown) empties the box.
TEST_F(ProductDetailTest, HidingThePanelKeepsTheSelectionAndTheSearchButNotTheEntry) {
  show_product({test::detail_unit("SN-1"), test::detail_unit("SN-2")});
  click_row(1);
  click_item("unit-search-input");
  type("SN");
  click_item("add-unit-touch");
  ASSERT_NE(item("SerialEntry"), nullptr);

  window->set_product_detail_visible(false);
  settle();
  window->set_product_detail_visible(true);
  settle();
  EXPECT_EQ(text_of("unit-search-input"), "SN");
  EXPECT_EQ(item("SerialEntry"), nullptr);
  EXPECT_EQ(window->get_detail_selected_unit_index(), 1);
  EXPECT_EQ(window->get_breadcrumb_label(), "SN-2");
  EXPECT_EQ(color_of(find_item(row(1), QStringLiteral("unit-row-box"))), QColor("#2a3050"));
  EXPECT_NE(item("DetailUnitSelectionBar"), nullptr);

  window->set_detail_unit_search("");
  settle();
  EXPECT_EQ(text_of("unit-search-input"), "");
}

}  // namespace
// Escape in "Find serial units" clears the search and its filter first;
// in the empty box it leaves the box, as it leaves the header's search: the
// keys go home and the detail stays.
TEST_F(ProductDetailTest, EscapeInTheUnitSearchClearsItThenLeavesTheBox) {
  bool escaped = false;
  window->on_esc_pressed([&] { escaped = true; });
  show_product({test::detail_unit("SN-1")});
  click_item("unit-search-input");
  type("SN");
  ASSERT_TRUE(item("unit-search-input")->hasActiveFocus());
  raised.clear();
  key(Qt::Key_Escape);
  EXPECT_EQ(text_of("unit-search-input"), "");
  EXPECT_EQ(raised, std::vector<std::string>{"search "});
  EXPECT_TRUE(item("unit-search-input")->hasActiveFocus());
  key(Qt::Key_Escape);
  EXPECT_FALSE(escaped);
  EXPECT_FALSE(item("unit-search-input")->hasActiveFocus());
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
  EXPECT_TRUE(window->get_product_detail_visible());
  EXPECT_EQ(raised, std::vector<std::string>{"search "});
}

}  // namespace mw
