// A card's item squares, made from the module's component as a card tile
// would hold it: box colour, picture or initials, the line under the box,
// the hover tooltip, and the click that reports the card and the item.
#include <QQmlComponent>
#include <QQmlEngine>

#include "app/window/row_variant.h"
#include "tests/app/shown_window.h"

namespace mw {
namespace {

// Where the test puts the squares: a tile at window x 60 whose squares row
// starts 12 px in, its top at y 300.
constexpr double kRowX = 72;
// The tooltip is expected 20 px above this, at y 280, so the row needs free window space over it.
constexpr double kRowY = 300;
// Only the tooltip depends on this width: it spans the tile less 28 px, here 332. The cells keep
// their 58 px whatever the tile measures.
constexpr double kTileWidth = 360;

// Builds the squares component alone in the shown window, without a card around it. Tests feed
// rows through show(), find the resulting items by object name, and send real pointer events at
// window positions worked out from kRowX and kRowY.
class ItemSquares : public test::ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    // Each click becomes one string, so card 5 with item SN-1 is stored as "5 SN-1". The third
    // argument is ignored.
    window->on_card_item_clicked([this](int card, const std::string& item_id, const std::string&) {
      clicks.push_back(std::to_string(card) + " " + item_id);
    });
    // The window's own engine creates the component, so it shares what that engine has registered.
    QQmlComponent component(qmlEngine(root), QUrl(QStringLiteral("qrc:/Merrowin/card/CardItemSquares.qml")));
    // Initial properties are set before the component completes, so its bindings start from these
    // values. A failed load yields null, and the assertion below then prints the component's
    // errors and stops the test.
    squares.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{"item_squares", QVariantList{}}, {"card_index", 5}, {"tile_width", kTileWidth}})));
    ASSERT_NE(squares, nullptr) << component.errorString().toStdString();
    // This sets only the visual parent, which places the item in the scene. Ownership stays with
    // the unique_ptr.
    squares->setParentItem(root->contentItem());
    squares->setPosition({kRowX, kRowY});
    // Parks the pointer away from the row, so that no cell starts out hovered.
    hover({600, 5});
  }
  // Replaces the whole list, then lets the window settle so that the cells exist before a test
  // looks for them. Pointers from an earlier cells() call should not be used after this.
  void show(const std::vector<ItemSquare>& rows) {
    squares->setProperty("item_squares", to_variant(rows));
    settle();
  }
  std::vector<QQuickItem*> cells() const { return items("ItemSquareCell"); }
  static QQuickItem* in(QQuickItem* cell, const char* name) { return test::find_item(cell, QString::fromLatin1(name)); }
  // Turns a point inside a cell into a window position. For example, cell_point(1, 1, 40) is (72 +
  // 58 + 1, 300 + 40), or (131, 340).
  QPointF cell_point(int index, double x, double y) const { return {kRowX + index * 58 + x, kRowY + y}; }

  std::unique_ptr<QQuickItem> squares;
  std::vector<std::string> clicks;
};

TEST_F(ItemSquares, CellsStandSideBySideInModelOrder) {
  show(std::vector<ItemSquare>(7));
  const auto all = cells();
  ASSERT_EQ(all.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    // Cells touch without a gap: cell 2 starts at 72 + 116 = 188. The 52 px box leaves 3 px on
    // either side, and the touch area has the box's width but the cell's full height.
    EXPECT_EQ(geometry(all[i]), QRectF(kRowX + i * 58, kRowY, 58, 80)) << i;
    EXPECT_EQ(geometry(in(all[i], "ItemSquareBox")), QRectF(kRowX + i * 58 + 3, kRowY + 14, 52, 52)) << i;
    EXPECT_EQ(geometry(in(all[i], "ItemSquareTouchArea")), QRectF(kRowX + i * 58 + 3, kRowY, 52, 80)) << i;
  }
  // The tile puts its add button after the last cell.
  EXPECT_EQ(squares->implicitWidth(), 7 * 58);
  show({});
  EXPECT_TRUE(cells().empty());
  EXPECT_EQ(squares->implicitWidth(), 0);
}

TEST_F(ItemSquares, BoxColourComesFromThePalette) {
  // Indexes 0 to 6 have colours of their own. 7, -1 and 100 share one colour, which covers the
  // first index past the palette, a negative one and a distant one.
  const struct {
    int index;
    const char* colour;
  } cases[] = {{0, "#2a3560"}, {1, "#3a2a50"}, {2, "#2a4a3a"}, {3, "#4a3a2a"},  {4, "#2a3a4a"},
               {5, "#4a2a3a"}, {6, "#3a4a2a"}, {7, "#2a4a4a"}, {-1, "#2a4a4a"}, {100, "#2a4a4a"}};
  std::vector<ItemSquare> rows;
  for (const auto& c : cases) rows.push_back({.bg_color_index = c.index});
  show(rows);
  const auto all = cells();
  // Must be fatal, because the loop below uses the cell number to index cases.
  ASSERT_EQ(all.size(), std::size(cases));
  for (std::size_t i = 0; i < all.size(); ++i) {
    QQuickItem* box = in(all[i], "ItemSquareBox");
    EXPECT_EQ(color_of(box), QColor(QString::fromLatin1(cases[i].colour))) << cases[i].index;
    EXPECT_EQ(box->property("radius").toDouble(), 7);
    // Qt clips to the item's rectangle and ignores the radius, so the picture needs its corners
    // rounded separately.
    EXPECT_TRUE(box->clip());
  }
}

TEST_F(ItemSquares, BoxShowsThePictureOrTheInitials) {
  QImage red(40, 20, QImage::Format_ARGB32);
  red.fill(Qt::red);
  const Picture picture = test::picture_of(red);
  // The rows cover dimmed initials, empty initials, a flagged picture, and the flag without a
  // picture. "XX" in the last two would show up if initials were drawn despite the flag.
  show({{.item_id = "p1", .initials = "WB", .has_image = false, .is_dimmed = true, .product_name = "Widget"},
        {.item_id = "p2", .initials = "", .has_image = false},
        {.item_id = "p3", .initials = "XX", .has_image = true, .image = picture},
        {.item_id = "p4", .initials = "XX", .has_image = true}});
  const auto all = cells();
  ASSERT_EQ(all.size(), 4u);

  QQuickItem* initials = in(all[0], "ItemSquareInitials");
  ASSERT_NE(initials, nullptr);
  EXPECT_EQ(geometry(initials), QRectF(kRowX + 3, kRowY + 14, 52, 52));
  EXPECT_EQ(initials->property("text").toString(), QStringLiteral("WB"));
  EXPECT_EQ(color_of(initials), QColor("#7ea8ff"));
  EXPECT_EQ(initials->property("font").value<QFont>().weight(), QFont::Bold);
  EXPECT_EQ(in(all[0], "ItemSquareImage"), nullptr);
  // Dimming covers the box and its contents, not the line under it.
  EXPECT_DOUBLE_EQ(in(all[0], "ItemSquareBox")->opacity(), 0.4);
  EXPECT_DOUBLE_EQ(in(all[0], "ItemSquareProductName")->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(in(all[1], "ItemSquareBox")->opacity(), 1.0);
  // Empty initials still create the text item, only with nothing in it.
  EXPECT_EQ(in(all[1], "ItemSquareInitials")->property("text").toString(), QString());

  QQuickItem* image = in(all[2], "ItemSquareImage");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(in(all[2], "ItemSquareInitials"), nullptr);
  EXPECT_EQ(geometry(image), QRectF(kRowX + 2 * 58 + 3, kRowY + 14, 52, 52));
  // The suffix carries the box side, 52, and its corner radius, 7.
  EXPECT_EQ(image->property("source").toUrl().toString(), image_url(picture) + QStringLiteral("/fitted/52/7"));
  // Loading may finish after the item appears, so the status is polled for up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 2000));  // Ready
  EXPECT_EQ(image->property("sourceSize").toSize(), QSize(52, 52));
  // A picture flag without a picture leaves the plain box.
  EXPECT_EQ(in(all[3], "ItemSquareInitials"), nullptr);
  EXPECT_TRUE(in(all[3], "ItemSquareImage")->property("source").toUrl().isEmpty());
}

TEST_F(ItemSquares, PictureIsFittedAndClippedToTheRoundedBox) {
  QImage wide(40, 20, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  // Dropping the scheme and provider name leaves the key that find_window_image looks up.
  const QString key = image_url(wide).mid(QStringLiteral("image://mw/").size());
  const QImage fitted = find_window_image(key + QStringLiteral("/fitted/52/7"));
  // A small picture is not enlarged to 52. The 40x20 image is centred on a square of its longer
  // side, which leaves (40 - 20) / 2 = 10 transparent rows above and below it.
  ASSERT_EQ(fitted.size(), QSize(40, 40));
  EXPECT_EQ(qAlpha(fitted.pixel(20, 5)), 0);     // above the picture
  EXPECT_EQ(qAlpha(fitted.pixel(20, 20)), 255);  // the picture, centred
  EXPECT_EQ(qAlpha(fitted.pixel(0, 12)), 255);   // below the box's corner curve

  // This picture already has the box's size, so only the rounding can change its pixels.
  QImage square(52, 52, QImage::Format_ARGB32);
  square.fill(Qt::red);
  const QString square_key = image_url(square).mid(QStringLiteral("image://mw/").size());
  const QImage rounded = find_window_image(square_key + QStringLiteral("/fitted/52/7"));
  EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(rounded.pixel(51, 51)), 0);
  EXPECT_EQ(qAlpha(rounded.pixel(0, 26)), 255);
  // A side of 0 returns the picture untouched: neither fitted nor rounded, although a radius is
  // given.
  EXPECT_EQ(find_window_image(square_key + QStringLiteral("/fitted/0/7")), square);
}

TEST_F(ItemSquares, PictureIsDecodedAtTheBoxSize) {
  QImage large(800, 400, QImage::Format_ARGB32);
  large.fill(Qt::red);
  show({{.item_id = "p1", .has_image = true, .image = test::picture_of(large)}});
  QQuickItem* image = in(cells().at(0), "ItemSquareImage");
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return image->property("status").toInt() == 1; }, 2000));  // Ready
  // The image's natural size is the size of the pixels it holds.
  EXPECT_EQ(image->implicitWidth(), 52);
  // The height is 52 and not 26. Scaling 800x400 to fit gives 52x26, but the held image is the
  // full square with transparent bands.
  EXPECT_EQ(image->implicitHeight(), 52);
}

TEST_F(ItemSquares, LineUnderTheBoxNamesTheSerialElseTheProduct) {
  show({{.product_name = "Widget", .serial_label = "SN-1"},
        {.product_name = "Widget"},
        {},
        {.product_name = "A product name far too long for one square"}});
  const auto all = cells();
  QQuickItem* serial = in(all[0], "ItemSquareSerialLabel");
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(serial->property("text").toString(), QStringLiteral("SN-1"));
  // The line starts 2 px below the box, which ends at 14 + 52 = 66, and uses the cell's full 58
  // px. Its height is read from the item because it depends on the font.
  EXPECT_EQ(geometry(serial), QRectF(kRowX, kRowY + 68, 58, serial->implicitHeight()));
  EXPECT_EQ(color_of(serial), QColor("#8a92a8"));
  EXPECT_EQ(in(all[0], "ItemSquareProductName"), nullptr);
  EXPECT_EQ(in(all[1], "ItemSquareSerialLabel"), nullptr);
  EXPECT_EQ(in(all[1], "ItemSquareProductName")->property("text").toString(), QStringLiteral("Widget"));
  EXPECT_EQ(in(all[2], "ItemSquareSerialLabel"), nullptr);
  EXPECT_EQ(in(all[2], "ItemSquareProductName"), nullptr);
  QQuickItem* long_name = in(all[3], "ItemSquareProductName");
  EXPECT_EQ(long_name->width(), 58);
  EXPECT_TRUE(long_name->property("truncated").toBool());

  // A row rewritten in place swaps the line.
  show({{.product_name = "Widget"}, {.product_name = "Widget", .serial_label = "SN-2"}});
  // Cells are fetched again, since the new list may have rebuilt the ones held in `all`.
  EXPECT_NE(in(cells()[0], "ItemSquareProductName"), nullptr);
  EXPECT_EQ(in(cells()[1], "ItemSquareSerialLabel")->property("text").toString(), QStringLiteral("SN-2"));
}

TEST_F(ItemSquares, HoverShowsTheTooltipAlongTheSquareRow) {
  const struct {
    const char* product;
    const char* serial;
    const char* text;
  } cases[] = {
      {"Widget", "SN-0001", "Widget / SN-0001"}, {"Widget", "", "Widget"}, {"", "SN-9", " / SN-9"}, {"", "", ""}};
  std::vector<ItemSquare> rows;
  // The same serial_label everywhere shows that the tooltip reads serial_id instead. The separator
  // depends on the serial alone, so an empty product still gives " / SN-9".
  for (const auto& c : cases) rows.push_back({.product_name = c.product, .serial_id = c.serial, .serial_label = "x"});
  show(rows);
  for (int i = 0; i < 4; ++i) {
    hover(cell_point(i, 29, 40));
    QQuickItem* tip = nullptr;
    // The tooltip is created on hover, so each poll searches the cell afresh and keeps the pointer
    // for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = in(cells()[i], "ItemSquareTooltip")) != nullptr; }, 2000)) << i;
    EXPECT_EQ(items("ItemSquareTooltip").size(), 1u);
    // The position does not depend on i: each cell's tooltip starts at the row's left edge and
    // ends 4 px above the cells.
    EXPECT_EQ(geometry(tip), QRectF(kRowX, kRowY - 20, kTileWidth - 28, 16)) << i;
    EXPECT_EQ(color_of(tip), QColor("#242838"));
    QQuickItem* text = in(tip, "ItemSquareTooltipText");
    EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(cases[i].text)) << i;
    EXPECT_EQ(text->width(), kTileWidth - 28);
    // Hovering changes nothing in the box.
    EXPECT_DOUBLE_EQ(in(cells()[i], "ItemSquareBox")->opacity(), 1.0);
  }
  hover({600, 5});
  EXPECT_TRUE(wait_presence("ItemSquareTooltip", false));

  // A long tooltip is cut to the tile width less 28.
  show({{.product_name = std::string(200, 'W'), .serial_id = "SN"}});
  hover(cell_point(0, 29, 40));
  ASSERT_TRUE(wait_presence("ItemSquareTooltip", true));
  EXPECT_TRUE(item("ItemSquareTooltipText")->property("truncated").toBool());
}

TEST_F(ItemSquares, ClickAnywhereInTheColumnReportsCardAndItem) {
  show({{.item_id = "SN-1", .serial_label = "SN-1"}, {.item_id = "uuid-2"}});
  click(cell_point(0, 29, 40));    // the box
  click(cell_point(0, 29, 5));     // above the box
  click(cell_point(0, 29, 74));    // the line under it
  click(cell_point(1, 1, 40));     // the 3 px strip left of the second box
  click(cell_point(0, 56.5, 40));  // the 3 px strip right of the first box
  // Changed after creation, so the next click must report the current card and not the one given
  // at the start.
  squares->setProperty("card_index", 7);
  click(cell_point(1, 29, 40));
  // Six clicks leave four entries. The two on the strips miss the touch area, which covers x 3 to
  // 55 of a cell.
  EXPECT_EQ(clicks, (std::vector<std::string>{"5 SN-1", "5 SN-1", "5 SN-1", "7 uuid-2"}));
}

}  // namespace
}  // namespace mw
