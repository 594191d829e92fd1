// What a card tile shows: its rows' places, the status colours, the labels,
// the recipient header, the badges and the half opacity of archived cards.
#include <QImage>

#include "tests/app/ui/card_tile_fixture.h"

namespace mw {
namespace {

using test::CardTileTest;

// The rows stack with gaps of 4: the header ends at 8 + 44 = 52, the status row runs from 56 to
// 78, the label from 82 to 98, and the squares start at 102. Side margins of 12 leave 360 - 24 =
// 336 for each row.
TEST_F(CardTileTest, RowsStackFromTheTopAndButtonsHangFromTheRightEdge) {
  set_cards({CardData{.recipient_name = "Ada", .status_pill = "Packing", .status_date = "Jan 3"}});
  EXPECT_EQ(in_tile("card-background"), QRectF(0, 0, 360, 196));
  EXPECT_EQ(in_tile("recipient-header-area"), QRectF(0, 0, 360, 38));
  EXPECT_EQ(in_tile("notes-button"), QRectF(306, 8, 20, 20));
  EXPECT_EQ(in_tile("menu-button"), QRectF(330, 8, 20, 20));
  EXPECT_EQ(in_tile("recipient-row"), QRectF(12, 8, 336, 44));
  EXPECT_EQ(in_tile("avatar-circle"), QRectF(12, 8, 44, 44));
  // The disc is inset by 2 on each side of the 44 wide circle, which leaves a ring of the circle's
  // colour around it.
  EXPECT_EQ(in_tile("avatar-disc"), QRectF(14, 10, 40, 40));
  EXPECT_EQ(in_tile("name-column"), QRectF(62, 8, 286, 44));
  EXPECT_EQ(in_tile("status-row"), QRectF(12, 56, 336, 22));
  EXPECT_EQ(in_tile("items-label"), QRectF(12, 82, 336, 16));
  EXPECT_EQ(in_tile("squares-row"), QRectF(12, 102, 336, 80));

  // A pill of any text is 16 wider than the text; the date follows 6 later.
  const QQuickItem* text = part("status-pill-text");
  // Measured against the text's own implicit width, so the check holds whatever font the machine
  // has. The 16 is 8 on each side, which is why the text starts at 12 + 8.
  EXPECT_EQ(in_tile("status-pill").width(), text->implicitWidth() + 16);
  EXPECT_EQ(in_tile("status-pill-text").x(), 12 + 8);
  EXPECT_EQ(in_tile("status-date").x(), in_tile("status-pill").right() + 6);

  // Two columns widen the tile; the right-hand parts follow its edge.
  window->set_sidebar_visible(true);
  settle();
  // The tile gains 21 over its 360. The menu button moves by the same amount, 330 to 351, while
  // the label keeps its left edge and grows from 336 to 357.
  EXPECT_EQ(tile()->width(), 381);
  EXPECT_EQ(in_tile("menu-button").x(), 351);
  EXPECT_EQ(in_tile("items-label").width(), 357);
}

// The first six rows are the statuses with colours of their own; the rest must fall back to the
// blue pair. They cover a different case, a trailing space and the empty text. "constructor" is a
// name that plain JavaScript objects inherit, so a colour lookup that accepted inherited keys
// would find something there instead of falling back.
TEST_F(CardTileTest, StatusPillColoursMatchTheWholeStatusTextExactly) {
  const struct {
    const char* status;
    const char* background;
    const char* text;
  } cases[] = {
      {"Packing", "#2a8a8a", "#7edcdc"},         {"In Transit", "#7a6520", "#dcc070"},
      {"Delivered", "#1a7a1a", "#70dc70"},       {"Return Created", "#8a5020", "#dcaa70"},
      {"Return Underway", "#7a4a10", "#dca060"}, {"Returned", "#5a2a6a", "#c080dc"},
      {"packing", "#2a3560", "#7ea8ff"},         {"Preparing", "#2a3560", "#7ea8ff"},
      {"Unassigned", "#2a3560", "#7ea8ff"},      {"", "#2a3560", "#7ea8ff"},
      {"Delivered ", "#2a3560", "#7ea8ff"},      {"constructor", "#2a3560", "#7ea8ff"},
  };
  for (const auto& c : cases) {
    set_cards({CardData{.status_pill = c.status}});
    EXPECT_EQ(color_of(part("status-pill")), QColor(c.background)) << c.status;
    EXPECT_EQ(color_of(part("status-pill-text")), QColor(c.text)) << c.status;
    // The text is shown as given even when the colours fall back, trailing space included.
    EXPECT_EQ(text_of(part("status-pill-text")), QString::fromUtf8(c.status));
  }
}

TEST_F(CardTileTest, ItemsLabelFallsBackToNoItemsAdded) {
  // One card without a label and one with it, side by side, so the placeholder's dimmer colour is
  // checked as well as its words.
  set_cards({CardData{}, CardData{.item_display_label = "Widget, Gadget"}});
  EXPECT_EQ(text_of(part("items-label", 0)), QStringLiteral("No items added"));
  EXPECT_EQ(color_of(part("items-label", 0)), QColor("#6b7590"));
  EXPECT_EQ(text_of(part("items-label", 1)), QStringLiteral("Widget, Gadget"));
  EXPECT_EQ(color_of(part("items-label", 1)), QColor("#8a92a8"));
  EXPECT_EQ(part("items-label", 1)->property("elide").toInt(), Qt::ElideRight);
}

// Mode 2 shows the email and mode 0 the date; when that value is empty, the secondary contact
// takes its place. With no secondary either, the line goes away: the last row has a date, but mode
// 2 does not borrow it.
TEST_F(CardTileTest, ContactLineFollowsTheViewModeAndItsFallback) {
  const struct {
    int mode;
    const char* email;
    const char* date;
    const char* secondary;
    const char* shown;  // nullptr: no contact line
  } cases[] = {
      {2, "ada@example.com", "Jan 3", "@ada", "ada@example.com"},
      {0, "ada@example.com", "Jan 3", "@ada", "Jan 3"},
      {2, "", "Jan 3", "@ada", "@ada"},
      {1, "ada@example.com", "", "@ada", "@ada"},
      {3, "ada@example.com", "", "", nullptr},
      {2, "", "Jan 3", "", nullptr},
  };
  for (const auto& c : cases) {
    window->set_active_mode_index(c.mode);
    set_cards(
        {CardData{.recipient_name = "Ada", .status_date = c.date, .contact_secondary = c.secondary, .email = c.email}});
    // Looked up again for each row, because setting the cards may replace the tile's parts and a
    // row can have no line at all.
    QQuickItem* line = part("CardContactLine");
    const QRectF name = in_tile("CardRecipientName");
    if (!c.shown) {
      EXPECT_EQ(line, nullptr) << c.mode << c.email << c.date;
      // The name alone is centred against the avatar.
      EXPECT_NEAR(name.center().y(), 8 + 22, 0.5);
      continue;
    }
    ASSERT_NE(line, nullptr) << c.mode;
    EXPECT_EQ(text_of(line), QString::fromUtf8(c.shown));
    EXPECT_EQ(color_of(line), QColor("#6b7590"));
    EXPECT_EQ(in_tile("CardContactLine").y(), name.bottom() + 1);
    // Name and line are centred as one block on the avatar's middle, 8 + 44 / 2 = 30. The half
    // pixel of tolerance leaves room for text heights that do not halve evenly.
    EXPECT_NEAR((name.top() + in_tile("CardContactLine").bottom()) / 2, 8 + 22, 0.5);
  }
  // Switching the view mode changes the line in place.
  window->set_active_mode_index(2);
  // Both the email and the date are filled, so each mode has something to show. Were one empty,
  // with no secondary contact set, the line would vanish on the switch and the pointer comparison
  // below would fail.
  set_cards({CardData{.status_date = "Jan 3", .email = "ada@example.com"}});
  QQuickItem* line = part("CardContactLine");
  window->set_active_mode_index(0);
  settle();
  // The same pointer as before the switch shows that the item was kept and only its text changed.
  EXPECT_EQ(part("CardContactLine"), line);
  EXPECT_EQ(text_of(line), QStringLiteral("Jan 3"));
}

TEST_F(CardTileTest, HeaderShowsTheRecipientOrTheUnassignedCustomer) {
  // Both names are filled in, so the is_unassigned flag alone decides which one shows. The purpose
  // colour is opaque 336699, which the ring around the avatar is expected to take.
  CardData row{.recipient_name = "Ada Lovelace",
               .recipient_initial = "A",
               .unassigned_customer_name = "Bob Store",
               .purpose_color = Argb{0xff336699}};
  set_cards({row});
  EXPECT_EQ(color_of(part("avatar-circle")), QColor("#336699"));
  EXPECT_EQ(color_of(part("avatar-disc")), QColor("#2a3560"));
  QQuickItem* initial = part("CardAvatarInitial");
  ASSERT_NE(initial, nullptr);
  EXPECT_EQ(text_of(initial), QStringLiteral("A"));
  EXPECT_EQ(color_of(initial), QColor("#7ea8ff"));
  EXPECT_EQ(initial->property("font").value<QFont>().weight(), QFont::Bold);
  // 20 is the middle of the 40 wide disc; the tolerance allows for glyph sizes that do not centre
  // on a whole pixel.
  EXPECT_NEAR(initial->x() + initial->width() / 2, 20, 0.5);
  EXPECT_NEAR(initial->y() + initial->height() / 2, 20, 0.5);
  EXPECT_EQ(text_of(part("CardRecipientName")), QStringLiteral("Ada Lovelace"));
  EXPECT_EQ(color_of(part("CardRecipientName")), QColor("#e0e4f0"));
  EXPECT_EQ(part("UnassignedCustomerName"), nullptr);

  row.is_unassigned = true;
  set_cards({row});
  // The row still carries its purpose colour, but an unassigned card's ring ignores it for a fixed
  // dark one.
  EXPECT_EQ(color_of(part("avatar-circle")), QColor("#1a1e2a"));
  EXPECT_EQ(color_of(part("avatar-disc")), QColor("#3a2a10"));
  EXPECT_EQ(color_of(part("CardAvatarInitial")), QColor("#f0a030"));
  EXPECT_EQ(part("CardRecipientName"), nullptr);
  QQuickItem* customer = part("UnassignedCustomerName");
  ASSERT_NE(customer, nullptr);
  EXPECT_EQ(text_of(customer), QStringLiteral("Bob Store"));
  EXPECT_EQ(color_of(customer), QColor("#f0a030"));
  EXPECT_TRUE(customer->property("font").value<QFont>().italic());

  // A name far wider than the column stays on one line and ends with its
  // ellipsis before the "i" and "..." buttons it is level with; a short one
  // keeps its whole text. The contact line below them keeps the column.
  for (const bool unassigned : {false, true}) {
    row.is_unassigned = unassigned;
    row.recipient_name = row.unassigned_customer_name = std::string(200, 'W');
    row.contact_secondary = std::string(200, 'c');
    set_cards({row});
    const char* shown = unassigned ? "UnassignedCustomerName" : "CardRecipientName";
    QQuickItem* name = part(shown);
    ASSERT_NE(name, nullptr) << shown;
    EXPECT_TRUE(name->property("truncated").toBool()) << shown;
    // The first check measures the text as laid out, the next the item's own edge. Both stop at
    // 306 - 4 = 302, so the name has 302 - 62 = 240 to itself, while the contact line below keeps
    // the column's full 286.
    EXPECT_LE(in_tile(shown).left() + name->property("contentWidth").toDouble(), in_tile("notes-button").left() - 4)
        << shown;
    EXPECT_EQ(in_tile(shown).right(), in_tile("notes-button").left() - 4) << shown;
    EXPECT_EQ(part("CardContactLine")->width(), 286);
    // Were the long name to wrap, the tile would grow or the status row would move down from 56.
    EXPECT_EQ(tile()->height(), 196);
    EXPECT_EQ(in_tile("status-row").y(), 56);
  }
  // Only the assigned name gets short again; the contact text stays long, which shows that the
  // name is cut on its own account.
  row.is_unassigned = false;
  row.recipient_name = "Ada Lovelace";
  set_cards({row});
  EXPECT_FALSE(part("CardRecipientName")->property("truncated").toBool());
}

TEST_F(CardTileTest, AvatarPictureReplacesTheInitial) {
  // Wider than tall on purpose: scaled to a height of 40 it would be 60 wide, so the implicit
  // width of 40 below also shows that it was cut to a square.
  QImage wide(120, 80, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  const Picture avatar = test::picture_of(wide);
  set_cards({CardData{.recipient_initial = "A", .avatar = avatar}});
  QQuickItem* picture = part("CardAvatarImage");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(part("CardAvatarInitial"), nullptr);
  EXPECT_EQ(in_tile("CardAvatarImage"), QRectF(14, 10, 40, 40));
  // The address is the picture's own with "/round" added, which asks for the round form of it.
  EXPECT_EQ(picture->property("source").toUrl().toString(), image_url(avatar) + QStringLiteral("/round"));
  // The image may load after the tile is built, so its status is waited for before its size is
  // read.
  EXPECT_TRUE(QTest::qWaitFor([&] { return picture->property("status").toInt() == 1; }, 1000));  // Image.Ready
  // Decoded at the disc's size: the image holds 40 pixels, not the picture's 80.
  EXPECT_EQ(picture->implicitWidth(), 40);

  // The card is set again without a picture, and the initial has to come back in its place.
  set_cards({CardData{.recipient_initial = "A"}});
  EXPECT_EQ(part("CardAvatarImage"), nullptr);
  EXPECT_NE(part("CardAvatarInitial"), nullptr);
}

TEST_F(CardTileTest, BadgesHangFromTheRightEdgeWithoutMovingAnyRow) {
  set_cards({CardData{.stale_label = "STALE", .is_stale = true, .retry_label = "Retry", .show_error = true}});
  QQuickItem* stale = part("StaleBadge");
  QQuickItem* retry = part("RetryButton");
  ASSERT_NE(stale, nullptr);
  ASSERT_NE(retry, nullptr);
  // The badges keep their distance from the right edge, 14 for this one (360 - 346) and 16 for the
  // retry button (360 - 344). They overlap from x 296 to 344 and y 40 to 54, so the drawing order
  // checked below matters.
  EXPECT_EQ(in_tile("StaleBadge"), QRectF(296, 40, 50, 18));
  EXPECT_EQ(color_of(stale), QColor("#3a2a00"));
  EXPECT_EQ(in_tile("RetryButton"), QRectF(278, 36, 66, 18));
  EXPECT_EQ(color_of(retry), QColor("#3a1a1a"));
  // The same tops as on a card without badges: 56 and 102.
  EXPECT_EQ(in_tile("status-row").y(), 56);
  EXPECT_EQ(in_tile("squares-row").y(), 102);
  // The retry button is drawn over the stale badge and the rows over both.
  const QList<QQuickItem*> order = part("card-clip")->childItems();
  // Among siblings of equal z, Qt Quick draws later children on top. Each badge sits inside an
  // item of its own, so its parent is what has to be looked up among the children of card-clip.
  EXPECT_LT(order.indexOf(stale->parentItem()), order.indexOf(retry->parentItem()));
  EXPECT_LT(order.indexOf(retry->parentItem()), order.indexOf(part("recipient-row")));

  window->set_product_detail_visible(true);
  settle();
  // Opening the product detail widens the tile by 21, and both badges move with the edge: 296 to
  // 317 and 278 to 299.
  EXPECT_EQ(in_tile("StaleBadge"), QRectF(317, 40, 50, 18));
  EXPECT_EQ(in_tile("RetryButton"), QRectF(299, 36, 66, 18));

  set_cards({CardData{}});
  EXPECT_EQ(part("StaleBadge"), nullptr);
  EXPECT_EQ(part("RetryButton"), nullptr);
}

TEST_F(CardTileTest, ArchivedCardsAreDrawnAtHalfOpacity) {
  // Any archive state but 0 tested here counts as archived: 1 and 2 are dimmed alike.
  set_cards({CardData{.archive_state = 0}, CardData{.archive_state = 1}, CardData{.archive_state = 2}});
  EXPECT_DOUBLE_EQ(tile(0)->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(tile(1)->opacity(), 0.5);
  EXPECT_DOUBLE_EQ(tile(2)->opacity(), 0.5);
}

TEST_F(CardTileTest, MenuButtonTurnsOrangeAfterAFailedRefresh) {
  set_cards({CardData{}, CardData{.refresh_error = true}});
  QQuickItem* plain = part("menu-button", 0);
  QQuickItem* failed = part("menu-button", 1);
  // At rest the plain button is fully transparent, and only its border shows.
  EXPECT_EQ(color_of(plain), QColor(0, 0, 0, 0));
  EXPECT_EQ(plain->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#4a5578"));
  EXPECT_EQ(color_of(failed), QColor("#4a2810"));
  // Hovering lightens the failed button's fill, but its border stays the same orange.
  EXPECT_TRUE(hover(at(340, 18, 1), [&] { return color_of(failed) == QColor("#5a3818"); }));
  EXPECT_EQ(failed->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#f0a030"));
  // Moving to the first card also ends the hover on the second, which is why the failed button is
  // expected back at its resting fill at the end.
  EXPECT_TRUE(hover(at(340, 18, 0), [&] { return color_of(plain) == QColor("#3a4060"); }));
  EXPECT_EQ(plain->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#8a92a8"));
  EXPECT_EQ(color_of(failed), QColor("#4a2810"));
}

TEST_F(CardTileTest, PurposeTagShowsWhileThePointerRestsOnTheAvatar) {
  set_cards({CardData{.purpose_label = "Beta tester"}, CardData{}});
  // (34, 30) is the avatar's middle: 12 + 22 and 8 + 22. The badge is looked up on each try, since
  // it does not exist until the hover takes effect.
  EXPECT_TRUE(hover(at(34, 30, 0), [&] { return part("PurposeBadge", 0) != nullptr; }));
  QQuickItem* badge = part("PurposeBadge", 0);
  EXPECT_EQ(text_of(badge), QStringLiteral("Beta tester"));
  QQuickItem* label = badge->childItems().value(0);
  // The tag is 12 wider than its label and starts at 42, so it covers the lowest 10 pixels of the
  // avatar, which ends at 52.
  EXPECT_EQ(in_tile("PurposeBadge"), QRectF(12, 42, label->implicitWidth() + 12, 22));
  EXPECT_EQ(color_of(badge), QColor("#2d3348"));
  // Once the pointer leaves, the badge is gone from the tile, so the pointers taken above must not
  // be used after this.
  EXPECT_TRUE(hover(at(200, 120, 0), [&] { return part("PurposeBadge", 0) == nullptr; }));
  // No purpose, no tag.
  QTest::mouseMove(root, at(34, 30, 1));
  // There is no change to wait for when nothing should appear, so a fixed pause gives a wrongly
  // shown tag time to turn up.
  QTest::qWait(50);
  EXPECT_EQ(part("PurposeBadge", 1), nullptr);
}

}  // namespace
}  // namespace mw
