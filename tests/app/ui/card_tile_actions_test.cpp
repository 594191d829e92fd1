// What a click on a card does: the header strip, the add slot, the retry
// button, the notes popup, and the functions its parts call.
#include <QCursor>
#include <QGuiApplication>
#include <QQmlProperty>

#include "tests/app/ui/card_tile_fixture.h"

namespace mw {
namespace {

using test::CardTileTest;

TEST_F(CardTileTest, HeaderStripJumpsToTheRecipientButNotThroughTheButtons) {
  set_cards({CardData{.recipient_id = "rec-1"}, CardData{.is_unassigned = true}});
  click(at(200, 20, 0));
  click(at(200, 36, 1));  // an unassigned card jumps with its empty id
  click(at(200, 45, 0));  // below the strip
  click(at(316, 18, 0));  // "i"
  EXPECT_EQ(raised,
            (std::vector<std::string>{"card_jump_to_recipient rec-1", "card_jump_to_recipient ", "card_load_notes 0"}));
  // The handler takes the unassigned card's jump nowhere; its header shows no link.
  EXPECT_EQ(part("recipient-header-area", 0)->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(part("recipient-header-area", 1)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CardTileTest, AddSlotFollowsTheSquaresAndShowsWhileTheCardIsHovered) {
  const struct {
    int squares;
    double face_x;  // relative to the tile
  } cases[] = {{0, 20}, {3, 12 + 182}, {5, 12 + 298}};
  for (const auto& c : cases) {
    set_cards({CardData{.item_squares = std::vector<ItemSquare>(static_cast<std::size_t>(c.squares))}, CardData{}});
    EXPECT_EQ(in_tile("add-item-square"), QRectF(c.face_x, 102 + 14, 52, 52)) << c.squares;
  }
  QQuickItem* slot = part("add-item-tile", 1);
  QTest::mouseMove(root, at(200, 190, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return slot->opacity() == 0; }, 1000));
  EXPECT_TRUE(hover(at(200, 150, 1), [&] { return slot->opacity() == 1; }));
  // Over the avatar or a button the card still counts as hovered.
  EXPECT_TRUE(hover(at(34, 30, 1), [&] { return slot->opacity() == 1; }));
  EXPECT_TRUE(hover(at(316, 18, 1), [&] { return slot->opacity() == 1; }));
  EXPECT_TRUE(hover(at(46, 142, 1), [&] { return color_of(part("add-item-square", 1)) == QColor("#1a3a1a"); }));
  EXPECT_EQ(slot->opacity(), 1);
  EXPECT_TRUE(hover(at(200, 150, 1), [&] { return color_of(part("add-item-square", 1)) == QColor("#2d3348"); }));
  QTest::mouseMove(root, at(200, 202, 1));  // the gap under the card
  EXPECT_TRUE(QTest::qWaitFor([&] { return slot->opacity() == 0; }, 1000));

  // Invisible, it still takes clicks.
  click(at(46, 142, 1));
  EXPECT_EQ(raised, std::vector<std::string>{"card_add_item 1"});
}

// Six squares fill the card and push the add slot past its edge: the row
// scrolls sideways to it, by the arrow, by a drag and by Shift with the
// wheel, while the plain wheel stays the board's. An edge with more beyond
// it fades under its arrow.
TEST_F(CardTileTest, SquaresWiderThanTheCardScrollToTheAddSlot) {
  set_cards(
      {CardData{.item_squares = std::vector<ItemSquare>(6)}, CardData{.item_squares = std::vector<ItemSquare>(3)}});
  QQuickItem* viewport = part("squares-viewport");
  ASSERT_NE(viewport, nullptr);
  const auto scrolled = [&] { return viewport->property("contentX").toDouble(); };
  const double end = 12 + 6 * 58 + 8 + 52 + 12 - 360;
  EXPECT_EQ(in_tile("add-item-square").x(), 12 + 6 * 58 + 8);
  click(at(362, 142));  // inside the slot's face, past the card's edge
  EXPECT_TRUE(raised.empty());
  // A card whose squares fit has nothing to scroll and no arrows.
  EXPECT_EQ(part("squares-more-after", 1), nullptr);
  EXPECT_FALSE(part("squares-viewport", 1)->property("interactive").toBool());

  QQuickItem* after = part("squares-more-after");
  ASSERT_NE(after, nullptr);
  EXPECT_TRUE(after->isVisible());
  EXPECT_FALSE(part("squares-more-before")->isVisible());
  EXPECT_EQ(in_tile("squares-more-after"), QRectF(320, 102, 40, 80));
  click(at(350, 142));
  EXPECT_DOUBLE_EQ(scrolled(), end);
  EXPECT_FALSE(after->property("more").toBool());
  EXPECT_TRUE(part("squares-more-before")->isVisible());
  // The slot now lies whole inside the card and takes its click (left of
  // where the arrow was, which takes clicks a moment longer).
  const QRectF face = in_tile("add-item-square");
  EXPECT_EQ(face.right(), 360 - 12);
  click(at(face.left() + 10, face.center().y()));
  EXPECT_EQ(raised, std::vector<std::string>{"card_add_item 0"});

  const auto turn_wheel = [&](int notches, Qt::KeyboardModifiers modifiers) {
    const QPointF point = at(150, 142);
    QWheelEvent wheel(point, root->mapToGlobal(point), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    wheel.setTimestamp(1000);
    QGuiApplication::sendEvent(root, &wheel);
    settle();
    return scrolled();
  };
  EXPECT_DOUBLE_EQ(turn_wheel(1, Qt::NoModifier), end);
  EXPECT_DOUBLE_EQ(turn_wheel(1, Qt::ShiftModifier), end - 60);  // 60 px a notch
  EXPECT_DOUBLE_EQ(turn_wheel(1, Qt::ShiftModifier), 0);
  EXPECT_DOUBLE_EQ(turn_wheel(-2, Qt::ShiftModifier), end);

  // A drag to the right brings the first squares back.
  QPoint from = at(100, 150);
  QTest::mousePress(root, Qt::LeftButton, {}, from);
  for (int step = 1; step <= 10; ++step) QTest::mouseMove(root, from + QPoint(10 * step, 0), 10);
  QTest::mouseRelease(root, Qt::LeftButton, {}, from + QPoint(100, 0), 10);
  EXPECT_TRUE(QTest::qWaitFor([&] { return scrolled() == 0; }, 2000)) << scrolled();
  EXPECT_EQ(raised, std::vector<std::string>{"card_add_item 0"});
}

TEST_F(CardTileTest, RetryButtonRefreshesOnEveryClick) {
  set_cards({CardData{}, CardData{}, CardData{},
             CardData{.refresh_disabled = true, .retry_label = "Retry", .show_error = true}});
  click(at(311, 45, 3));
  click(at(311, 45, 3));
  EXPECT_EQ(raised, (std::vector<std::string>{"card_refresh 3", "card_refresh 3"}));
}

TEST_F(CardTileTest, TileFunctionsRaiseTheirWindowCallbacksWithTheIndexAndTheKey) {
  set_cards(
      {CardData{}, CardData{}, CardData{.recipient_name = "Ada", .item_display_label = "Widget", .package_id = "c3"}});
  QQuickItem* third = tile(2);
  const QVariant key = QStringLiteral("c3");
  for (const char* name :
       {"add_item", "archive", "archive_now", "unarchive", "copy_email", "open_discord_dm", "open_github_issue",
        "open_shopify_customer", "open_shopify_order", "pick_recipient", "refresh"}) {
    QMetaObject::invokeMethod(third, name, Q_ARG(QVariant, key));
  }
  QMetaObject::invokeMethod(third, "post_note", Q_ARG(QVariant, QStringLiteral("Shipped today")), Q_ARG(QVariant, key));
  EXPECT_EQ(raised, (std::vector<std::string>{
                        "card_add_item 2 @c3", "card_archive 2 @c3", "card_archive_now 2 @c3", "card_unarchive 2 @c3",
                        "card_copy_email 2 @c3", "card_open_discord_dm 2 @c3", "card_open_github_issue 2 @c3",
                        "card_open_shopify_customer 2 @c3", "card_open_shopify_order 2 @c3",
                        "pick_recipient_clicked 2 @c3", "card_refresh 2 @c3", "card_post_note 2 Shipped today @c3"}));

  // Starting a return fills the window's state and raises nothing.
  raised.clear();
  QMetaObject::invokeMethod(third, "start_return", Q_ARG(QVariant, key));
  settle();
  EXPECT_EQ(state->property("start_return_card_index").toInt(), 2);
  EXPECT_EQ(state->property("start_return_recipient").toString(), QStringLiteral("Ada"));
  EXPECT_EQ(state->property("start_return_items").toString(), QStringLiteral("Widget"));
  EXPECT_TRUE(state->property("start_return_open").toBool());
  EXPECT_NE(item("StartReturnDialog"), nullptr);
  EXPECT_TRUE(raised.empty());
}

TEST_F(CardTileTest, NotesButtonOpensOneFreshPopupBelowTheCardAndAsksForNotes) {
  set_cards({CardData{}, CardData{}});
  bool popup_open_when_loading = false;
  window->on_card_load_notes([&](int index, const std::string&) {
    raised.push_back("card_load_notes " + std::to_string(index));
    QObject* popup = tile(1)->property("notes_popup").value<QObject*>();
    popup_open_when_loading = popup && popup->property("opened").toBool();
  });
  click(at(316, 18, 1));
  EXPECT_TRUE(popup_open_when_loading);
  QObject* first = tile(1)->property("notes_popup").value<QObject*>();
  ASSERT_NE(first, nullptr);
  QQuickItem* box = item("NotesPopupBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(QRectF(box->mapToItem(tile(1), QPointF(0, 0)), box->size()), QRectF(360 - 286, 200, 300, 380));

  // A note being written lives on the tile, not in the popup.
  set_draft(1, true, "half a no");

  // The next click on "i" closes the first popup before showing its own.
  click(at(316, 18, 1));
  QObject* second = tile(1)->property("notes_popup").value<QObject*>();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  int open_popups = 0;
  for (QObject* candidate : tile(1)->findChildren<QObject*>(QStringLiteral("CardNotesPopup"))) {
    if (candidate->property("opened").toBool()) ++open_popups;
  }
  EXPECT_EQ(open_popups, 1);
  EXPECT_EQ(raised, (std::vector<std::string>{"card_load_notes 1", "card_load_notes 1"}));

  // Inside it stays open; a click elsewhere closes it.
  click(at(360 - 286 + 150, 300, 1));
  EXPECT_TRUE(second->property("opened").toBool());
  click(at(200, 100, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile(1)->property("notes_popup").value<QObject*>() == nullptr; }, 1000));
  EXPECT_TRUE(tile(1)->property("adding_note").toBool());
  EXPECT_EQ(tile(1)->property("new_note_text").toString(), QStringLiteral("half a no"));
}

TEST_F(CardTileTest, ItemSquaresSitInTheirRowAndRaiseTheirItem) {
  set_cards({CardData{.item_squares = {ItemSquare{.item_id = "SN-1", .display_name = "Lens"},
                                       ItemSquare{.item_id = "SN-2", .display_name = "Case"}}}});
  // The squares fill the row from its left; the add slot follows them.
  EXPECT_EQ(in_tile("add-item-square").x(), 12 + 2 * 58 + 8);
  click(at(12 + 58 + 26, 102 + 40));
  EXPECT_EQ(raised, std::vector<std::string>{"card_item_clicked 0 SN-2"});
}

}  // namespace
}  // namespace mw
