// A card's notes popup with two notes, opened with the ring on "+ Add note"
// (also for a card low in the window), and with its note editor opened by
// "+ Add note" and typed into at once, by a click and by the keys (then
// tabbed to "Send"); a warning toast with Undo, and the start-return dialog.
#include <QQuickItem>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::CardData;
using mw::CardNote;
using mw::MainWindow;

std::vector<CardData> fixture_cards() {
  return {CardData{.recipient_name = "Ada Lovelace",
                   .status_pill = "Delivered",
                   .status_date = "Mar 2",
                   .item_display_label = "Lens Kit, Travel Case",
                   .shopify_order_url = "https://example.invalid/orders/1001",
                   .email = "ada@example.invalid",
                   .package_id = "card-1",
                   .recipient_id = "rec-1",
                   .notes = {CardNote{.author = "grace",
                                      .content = "Customer asked for the case to ship separately; split the parcel.",
                                      .date = "2024-03-05T09:12:00",
                                      .relative_time = "3h ago"},
                             CardNote{.author = "You",
                                      .content = "Label printed.",
                                      .date = "2024-03-01",
                                      .relative_time = "4d ago"}}},
          CardData{.recipient_name = "Grace Hopper", .status_pill = "Processing", .package_id = "card-2"}};
}

QQuickItem* first_tile(MainWindow& window) { return mw::test::find_item(window, QStringLiteral("CardTile")); }

const bool notes_popup = mw::test::register_scene("notes_popup.png", [](MainWindow& window) {
  window.set_cards(fixture_cards());
  mw::test::settle();
  QMetaObject::invokeMethod(first_tile(window), "open_notes");
  mw::test::settle();
});

// The popup of a card in the third row opens above the card, inside the
// window.
const bool notes_popup_low = mw::test::register_scene("notes_popup_low.png", [](MainWindow& window) {
  std::vector<CardData> cards;
  for (int i = 0; i < 12; ++i) {
    CardData card = fixture_cards()[i % 2];
    card.package_id = "card-" + std::to_string(i + 1);
    cards.push_back(std::move(card));
  }
  window.set_cards(std::move(cards));
  mw::test::settle();
  // The first card of the lowest row that shows whole.
  QQuickItem* low = nullptr;
  const auto above = [](QQuickItem* a, QQuickItem* b) {
    const QPointF pa = mw::test::window_pos(a), pb = mw::test::window_pos(b);
    return pa.y() < pb.y() || (pa.y() == pb.y() && pa.x() > pb.x());
  };
  for (QQuickItem* tile : mw::test::card_tiles(window))
    if (mw::test::window_pos(tile).y() + tile->height() <= 700 && (!low || above(low, tile))) low = tile;
  if (!low) return;
  QMetaObject::invokeMethod(low, "open_notes");
  mw::test::settle();
});

const bool note_editor = mw::test::register_scene("note_editor.png", [](MainWindow& window) {
  window.set_cards(fixture_cards());
  mw::test::settle();
  QMetaObject::invokeMethod(first_tile(window), "open_notes");
  mw::test::settle();
  QQuickItem* add = mw::test::find_item(window, QStringLiteral("AddNoteButton"));
  if (!add) return;
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {}, mw::test::window_pos(add).toPoint() + QPoint(40, 14));
  mw::test::settle();
  for (const char c : std::string("Split parcel")) QTest::keyClick(window.quick_window(), c);
  mw::test::settle();
});

const bool note_editor_keys = mw::test::register_scene("note_editor_keys.png", [](MainWindow& window) {
  window.set_cards(fixture_cards());
  mw::test::settle();
  QMetaObject::invokeMethod(first_tile(window), "open_notes");
  mw::test::settle();
  QTest::keyClick(window.quick_window(), Qt::Key_Return);
  mw::test::settle();
  for (const char c : std::string("Split parcel")) QTest::keyClick(window.quick_window(), c);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  mw::test::settle();
});

const bool toast = mw::test::register_scene("toast.png", [](MainWindow& window) {
  window.set_cards(fixture_cards());
  window.set_toast_message("Archived Ada Lovelace. Undo?");
  window.set_toast_has_undo(true);
  window.set_toast_visible(true);
  mw::test::settle();
});

const bool start_return = mw::test::register_scene("start_return.png", [](MainWindow& window) {
  window.set_cards(fixture_cards());
  mw::test::settle();
  // The card menu passes the card's key; a call without it finds no method.
  QMetaObject::invokeMethod(first_tile(window), "start_return", Q_ARG(QVariant, QVariant(QStringLiteral("card-1"))));
  mw::test::settle();
});
}  // namespace
