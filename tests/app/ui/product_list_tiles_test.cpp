// The product grid: when it exists, its frame and bar, the empty notice, the
// four-column places, what a tile shows, and what clicks raise.
#include "tests/app/ui/product_list_fixture.h"

#include <QImage>
#include <QWheelEvent>

namespace mw::test {
namespace {

using ProductGrid = ProductListTest;

ProductTile named(std::string name, int count = 0) {
  return ProductTile{.image_hint = "", .name = std::move(name), .product_id = "id-" + name, .recipient_count = count};
}
// Names run from "Product 0" to "Product n-1", so the number in a name is also the row index that
// tile() looks up.
std::vector<ProductTile> products(int n) {
  std::vector<ProductTile> rows;
  for (int i = 0; i < n; ++i) rows.push_back(named("Product " + std::to_string(i)));
  return rows;
}

// The expected boxes add up: the 584 px scroll area ends at 72 + 584 = 656, where the 44 px bar
// begins, and both fill the board's 628 px down to y = 700. With the breadcrumb that bottom edge
// stays put: 104 + 552 + 44 is 700 again, so the scroll area alone gives up the 32 px.
TEST_F(ProductGrid, ExistsOnlyWhileTheOptionGridShowsProducts) {
  EXPECT_EQ(item("ProductListView"), nullptr);
  show_list(products(2));
  ASSERT_NE(item("ProductListView"), nullptr);
  EXPECT_EQ(geometry("ProductListView"), QRectF(60, 72, 1128, 628));
  EXPECT_EQ(geometry("product-list-scroll"), QRectF(60, 72, 1128, 584));
  EXPECT_EQ(geometry("product-list-bar"), QRectF(60, 656, 1128, 44));
  EXPECT_EQ(geometry("product-list-add-button"), QRectF(72, 662, 100, 32));
  EXPECT_EQ(color_of(item("product-list-add-button")), QColor::fromRgba(0xff4a7cff));
  EXPECT_EQ(text_of("product-list-add-label"), QStringLiteral("Add Product"));
  EXPECT_EQ(item("product-list-scroll")->property("clip").toBool(), true);

  // The breadcrumb moves the board down 32 px and shortens the scroll area.
  window->set_show_filtered_breadcrumb(true);
  settle();
  EXPECT_EQ(geometry("ProductListView"), QRectF(60, 104, 1128, 596));
  EXPECT_EQ(geometry("product-list-scroll").height(), 552);
  EXPECT_EQ(geometry("product-list-bar").y(), 104 + 552);

  // The recipient tiles take the place even though the option grid stays.
  window->set_show_recipient_grid(true);
  settle();
  EXPECT_EQ(item("ProductListView"), nullptr);
  window->set_show_recipient_grid(false);
  // The recipient flag is already off again here, so the missing view checked below is down to the
  // option flag alone.
  window->set_show_option_grid(false);
  settle();
  EXPECT_EQ(item("ProductListView"), nullptr);
}

TEST_F(ProductGrid, EmptyListShowsTheNoticeUntilRowsArrive) {
  show_list();
  ASSERT_NE(item("ProductListEmptyState"), nullptr);
  // The half pixel fits an 80 px notice centred in 81 px, which is the extent the placement test
  // expects for zero rows: (81 - 80) / 2 = 0.5.
  EXPECT_EQ(relative("ProductListEmptyState", "ProductList"), QRectF(0, 0.5, 1128, 80));
  EXPECT_EQ(text_of("product-list-empty-title"), QStringLiteral("No products yet"));
  EXPECT_EQ(text_of("product-list-empty-hint"), QStringLiteral("Add your first product to start tracking inventory."));
  EXPECT_EQ(color_of(item("product-list-empty-title")), QColor::fromRgba(0xffc0c8da));
  EXPECT_EQ(color_of(item("product-list-empty-hint")), QColor::fromRgba(0xff6b7590));
  // Both lines centred together below the 24 px padding, without a gap.
  const QRectF title = relative("product-list-empty-title", "ProductListEmptyState");
  const QRectF hint = relative("product-list-empty-hint", "ProductListEmptyState");
  EXPECT_EQ(hint.top(), title.bottom());
  // The space left over is the same above and below the two lines, whatever height the font gives
  // them. Lines of 36 px together, for example, would leave 20 of the 56 px, so the title would
  // start at 34 and the hint end at 70.
  EXPECT_DOUBLE_EQ(title.top() - 24, 80 - hint.bottom());
  EXPECT_EQ(items("ProductTileView").size(), 0u);
  EXPECT_NE(item("product-list-add-button"), nullptr);

  window->set_product_tiles(products(1));
  settle();
  EXPECT_EQ(item("ProductListEmptyState"), nullptr);
  EXPECT_EQ(items("ProductTileView").size(), 1u);
  window->set_product_tiles({});
  settle();
  EXPECT_NE(item("ProductListEmptyState"), nullptr);
  EXPECT_EQ(items("ProductTileView").size(), 0u);

  // A search that leaves no product says so, and invites no first product.
  window->set_search_text("zzz");
  // The rows are still the empty list set above. Only the search text differs, so it alone decides
  // which of the two notices appears.
  settle();
  EXPECT_EQ(item("ProductListEmptyState"), nullptr);
  EXPECT_EQ(relative("ProductSearchEmptyNotice", "ProductList"), QRectF(0, 0.5, 1128, 80));
  EXPECT_EQ(text_of("product-search-empty-title"), QStringLiteral("No products match your search"));
}

TEST_F(ProductGrid, TilesSitFourToARowAndTheContentGrowsAQuarterRowPerProduct) {
  // The extent is 81 + 23 * rows, 23 being a quarter of the 92 px from one row to the next: five
  // products give 81 + 115 = 196. A tile's x is 12 + 279 * (index % 4) and its y is 12 + 92 *
  // (index / 4), so index 6 lands at 12 + 558 = 570 and 12 + 92 = 104. Index -1 marks the case
  // that has no tile to place.
  const struct {
    int rows;
    double content_height;
    int index;
    QRectF place;
  } cases[] = {
      {0, 81, -1, {}},
      {1, 104, 0, {12, 12, 267, 80}},
      {2, 127, 1, {291, 12, 267, 80}},
      {4, 173, 3, {849, 12, 267, 80}},
      {5, 196, 4, {12, 104, 267, 80}},
      {8, 265, 6, {570, 104, 267, 80}},
  };
  show_list();
  for (const auto& c : cases) {
    window->set_product_tiles(products(c.rows));
    settle();
    QQuickItem* scroll = item("product-list-scroll");
    // The blank space may be held as margins or as part of the content. Summing all three keeps
    // the check independent of that split.
    const double extent = scroll->property("topMargin").toDouble() + scroll->property("contentHeight").toDouble() +
                          scroll->property("bottomMargin").toDouble();
    EXPECT_DOUBLE_EQ(extent, c.content_height) << c.rows;
    if (c.index >= 0) {
      // Places are measured in the visible area, so they hold only while the list rests at its
      // top. If the tile was never created, relative() returns an empty rectangle and the
      // comparison fails without a crash.
      EXPECT_EQ(relative(tile(c.index), scroll), c.place) << c.rows;
    }
  }
}

TEST_F(ProductGrid, ManyProductsScrollDownwardsWithTilesOnlyForWhatIsInSight) {
  show_list(products(10000));
  QQuickItem* scroll = item("product-list-scroll");
  // About seven rows of 92 px fit into 584 px, some 28 tiles. The limit of 60 leaves room for rows
  // kept just out of sight, yet fails if tiles are made for all 10000 products.
  EXPECT_LT(items("ProductTileView").size(), 60u);
  const double start_x = scroll->property("contentX").toDouble();

  // Near the end, the wheel stops where the last row lies in sight above the
  // bar, with the quarter-row blank space under it; it never goes sideways.
  const double extent = 2500 * 92 + 12 + 69;
  // contentY starts at -12 because of the top margin, so the end lies at extent - 12 - 584.
  // Starting 300 px short of it leaves the wheel a real distance to travel before it must stop.
  scroll->setProperty("contentY", extent - 12 - 584 - 300);
  settle();
  const QPoint inside = centre(scroll);
  ulong stamp = 0;
  // Turns the wheel until a turn no longer moves the list, so the test needs no knowledge of the
  // step size. The -1 makes sure the first pass runs.
  for (double last = -1; last != scroll->property("contentY").toDouble();) {
    last = scroll->property("contentY").toDouble();
    // The angle delta is one notch down and one sideways at once. Without the sideways part, the
    // contentX check after the loop would prove nothing.
    QWheelEvent down(inside, scroll->mapToGlobal(QPointF(inside)), QPoint(), QPoint(-120, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    down.setTimestamp(++stamp * 1000);
    QCoreApplication::sendEvent(root, &down);
    // The list may not have started moving right after the event, so waiting for "moving" to be
    // false at once could end too early.
    QTest::qWait(20);
    (void)QTest::qWaitFor([&] { return !scroll->property("moving").toBool(); }, 3000);
  }
  settle();
  EXPECT_DOUBLE_EQ(scroll->property("contentY").toDouble() + 12 + 584, extent);
  EXPECT_EQ(scroll->property("contentX").toDouble(), start_x);
  ASSERT_NE(tile(9999), nullptr);
  // Index 9999 is the fourth in its row, hence x = 849. Below the tile lie its 12 px gap and 69 px
  // of blank space, so its top is at 584 - 81 - 80 = 423.
  EXPECT_EQ(relative(tile(9999), scroll), QRectF(849, 584 - 81 - 80, 267, 80));
  EXPECT_LT(items("ProductTileView").size(), 60u);
}

TEST_F(ProductGrid, ATileShowsItsPictureNameAndCount) {
  QImage image(40, 20, QImage::Format_ARGB32);
  image.fill(Qt::red);
  const Picture picture = test::picture_of(image);
  // A picture wins whatever the hint says. Without one, any non-empty hint gives the icon, even a
  // single blank, and an empty hint gives the question mark. Only a count of 1 is singular, and a
  // negative count is shown as it is.
  const struct {
    ProductTile row;
    const char* picture;
    const char* count;
  } cases[] = {
      {{.has_image = true, .image = picture, .image_hint = "https://i/1.png", .recipient_count = 1},
       "ProductTileImage",
       "1 recipient"},
      {{.has_image = true, .image = picture, .image_hint = "", .recipient_count = 0},
       "ProductTileImage",
       "0 recipients"},
      {{.has_image = false, .image_hint = "https://i/1.png", .recipient_count = 2}, "ProductTileIcon", "2 recipients"},
      {{.has_image = false, .image_hint = " ", .recipient_count = -3}, "ProductTileIcon", "-3 recipients"},
      {{.has_image = false, .image_hint = "", .recipient_count = 12}, "ProductTileHint", "12 recipients"},
  };
  show_list();
  for (const auto& c : cases) {
    ProductTile row = c.row;
    row.name = "Lens";
    window->set_product_tiles({row});
    settle();
    // Looks for all three variants, so a leftover from the previous case fails as surely as a
    // missing one.
    for (const char* variant : {"ProductTileImage", "ProductTileIcon", "ProductTileHint"}) {
      EXPECT_EQ(item(variant) != nullptr, std::string(variant) == c.picture) << c.count << " " << variant;
    }
    EXPECT_EQ(relative(item(c.picture), tile(0)), QRectF(8, 8, 48, 48)) << c.count;
    EXPECT_EQ(text_of("product-tile-count"), QString::fromUtf8(c.count));
    EXPECT_EQ(text_of("product-tile-name"), QStringLiteral("Lens"));
  }
  // Relies on the last case of the table still being on show, the one that draws the hint variant.
  EXPECT_EQ(text_of("product-tile-hint-mark"), QStringLiteral("?"));
  EXPECT_EQ(color_of(item("ProductTileHint")), QColor::fromRgba(0xff3a4060));

  // The picture comes from the window's image provider, fitted to the square.
  window->set_product_tiles({ProductTile{.has_image = true, .image = picture, .name = "Lens"}});
  settle();
  const QString source = item("ProductTileImage")->property("source").toString();
  EXPECT_TRUE(source.startsWith(QStringLiteral("image://mw/"))) << source.toStdString();
  EXPECT_TRUE(source.endsWith(QStringLiteral("/fitted/48/4"))) << source.toStdString();
}

TEST_F(ProductGrid, LongNamesWrapAndEndInAnEllipsisInsideTheTile) {
  show_list({named("Ultra wide anamorphic adapter lens with a very long product name for testing", 3)});
  QQuickItem* name = item("product-tile-name");
  const QRectF name_box = relative(name, tile(0));
  const QRectF count_box = relative(item("product-tile-count"), tile(0));
  EXPECT_EQ(name_box.topLeft(), QPointF(64, 8));
  // The text starts at 8 + 48 + 8 = 64, right of the picture, and keeps 8 px free at the right
  // edge: 267 - 64 - 8 = 195.
  EXPECT_EQ(name_box.width(), 267 - 72);
  EXPECT_TRUE(name->property("truncated").toBool());
  EXPECT_GT(name->property("lineCount").toInt(), 1);
  EXPECT_EQ(count_box.top(), name_box.bottom() + 2);
  // The count must end within the tile's 8 px bottom padding, 80 - 8 = 72, so a long name has to
  // be cut before it pushes the count out.
  EXPECT_LE(count_box.bottom(), 72);
}

TEST_F(ProductGrid, HoverLightsTheTileAndDimmingFadesAllOfIt) {
  show_list({named("Lens"), ProductTile{.dimmed = true, .name = "Cap"}});
  // Every tile has a body of this name, so the search starts from the one tile and not from the
  // window.
  QQuickItem* body = find_item(tile(0), QStringLiteral("product-tile-body"));
  EXPECT_EQ(color_of(body), QColor::fromRgba(0xff242838));
  EXPECT_EQ(body->property("border.width").toDouble(), 0);
  EXPECT_EQ(tile(0)->opacity(), 1.0);
  EXPECT_EQ(tile(1)->opacity(), 0.5);

  hover(centre(tile(0)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return color_of(body) == QColor::fromRgba(0xff2d3348); }, 2000));
  EXPECT_EQ(QQmlProperty::read(body, QStringLiteral("border.width")).toDouble(), 1);
  EXPECT_EQ(QQmlProperty::read(body, QStringLiteral("border.color")).value<QColor>(), QColor::fromRgba(0xff4a7cff));

  // One move checks both sides: the first tile must lose its light, and the dimmed one must take
  // the full hover colour, as its fading is the opacity of the whole tile.
  hover(centre(tile(1)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return color_of(body) == QColor::fromRgba(0xff242838); }, 2000));
  QQuickItem* dimmed_body = find_item(tile(1), QStringLiteral("product-tile-body"));
  EXPECT_EQ(color_of(dimmed_body), QColor::fromRgba(0xff2d3348));
}

// Two rows share the name "Lens" under different ids, and the callback carries only the name, so
// their log lines are equal. Comparing the whole log also catches a click that is raised twice.
TEST_F(ProductGrid, ClicksRaiseTheNameOrTheAddRequestOnce) {
  show_list({ProductTile{.name = "Lens", .product_id = "p-1"}, ProductTile{.dimmed = true, .name = "Cap"},
             ProductTile{.name = "Lens", .product_id = "p-2"}, ProductTile{.name = "", .product_id = ""}});
  click_item(tile(0));
  // Aims at the name text itself, which must let the click through to the tile. Being dimmed does
  // not stop a tile from being clicked.
  click_at(find_item(tile(1), QStringLiteral("product-tile-name"))->mapToScene(QPointF(2, 2)).toPoint());
  click_at(tile(2)->mapToScene(QPointF(20, 20)).toPoint());  // on the picture
  click_item(tile(3));
  click_item("product-list-add-button");
  click_at({30, 300});  // outside the board
  EXPECT_EQ(raised, (std::vector<std::string>{"tile-clicked Lens", "tile-clicked Cap", "tile-clicked Lens",
                                              "tile-clicked ", "add-clicked"}));
  EXPECT_EQ(items("ProductTileView").size(), 4u);
}

}  // namespace
}  // namespace mw::test
