// The board with a few cards in its three columns, one with a name too long
// for its card, the board that chips have emptied, a full board (three
// rows of cards above the archived-results footer, an Undo toast, and more
// chips than the bar holds), a card's menu worked from the keyboard and
// opened near the window's bottom, and cards with more squares than fit.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::CardData;
using mw::ItemSquare;

ItemSquare square(const char* name, const char* initials, int color, const char* serial) {
  ItemSquare s;
  s.item_id = serial[0] ? serial : name;
  s.display_name = name;
  s.initials = initials;
  s.bg_color_index = color;
  s.product_name = name;
  s.serial_id = serial;
  s.serial_label = serial[0] ? std::string("#") + serial : "";
  return s;
}

CardData card(const char* name, const char* status, const char* date, const char* contact) {
  CardData c;
  c.recipient_name = name;
  c.recipient_initial = std::string(1, name[0]);
  c.status_pill = status;
  c.status_date = date;
  c.contact_secondary = contact;
  c.email = contact;
  c.package_id = std::string("pkg-") + name;
  c.recipient_id = name;
  c.purpose_label = "Research";
  c.purpose_color = mw::Argb{0xff3a5299};
  c.item_squares = {square("Headset", "HE", 0, "HS-1042"), square("Controller", "CO", 2, "")};
  c.item_display_label = "Headset, Controller";
  return c;
}

// Opens the menu of `tile` from its "..." button, rests the pointer away
// from it and presses `key` `times` times.
void open_menu_and_press(mw::MainWindow& window, QQuickItem* tile, Qt::Key key, int times) {
  QQuickItem* button = mw::test::find_item(tile, QStringLiteral("menu-button"));
  if (!button) return;
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {},
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
  mw::test::settle();
  QTest::mouseMove(window.quick_window(), QPoint(30, 40));
  for (int i = 0; i < times; ++i) {
    QTest::keyClick(window.quick_window(), key);
    mw::test::settle();
  }
}

const bool board = mw::test::register_scene("board.png", [](mw::MainWindow& window) {
  std::vector<CardData> cards = {card("Ada Quill", "In Transit", "Dec 14", "ada@example.org"),
                                 card("Bram Okoro-Vandermeulen Castellanos", "Preparing", "Dec 16", "bram@example.org"),
                                 card("Cleo Marsh", "Delivered", "Dec 2", "cleo@example.org"),
                                 card("Dev Patel", "Return Created", "Nov 28", "dev@example.org")};
  cards[1].is_stale = true;
  cards[1].stale_label = "Stale 9d";
  window.set_cards(std::move(cards));
  mw::test::settle();
});

// Chips that hide every card: the board says so, whatever the connection.
const bool filtered_out = mw::test::register_scene("board_filtered_out.png", [](mw::MainWindow& window) {
  window.set_connection_status(4);
  window.set_status_chips(
      {mw::StatusChip{.color = mw::Argb{0xff4a7cff}, .count = 0, .label = "Returned", .selected = true},
       mw::StatusChip{.color = mw::Argb{0xff4a7cff}, .count = 3, .label = "Delivered"}});
  window.set_filters_hide_all_cards(true);
  mw::test::settle();
});

const bool full = mw::test::register_scene("board_full.png", [](mw::MainWindow& window) {
  const char* names[] = {"Ada Quill",    "Bram Okoro",    "Cleo Marsh", "Dev Patel", "Esme Varga",
                         "Femi Adeyemi", "Gus Lindqvist", "Hana Sato",  "Ivo Brandt"};
  std::vector<CardData> cards;
  for (const char* name : names) cards.push_back(card(name, "In Transit", "Dec 14", "someone@example.org"));
  window.set_cards(std::move(cards));
  std::vector<mw::StatusChip> chips;
  for (const char* label : {"Preparing", "Packing", "In Transit", "Delivered", "Return Created", "Return Underway",
                            "Returned", "Show archived", "Demo", "Evaluation", "Loaner", "Research"})
    chips.push_back(mw::StatusChip{.color = mw::Argb{0xff4a7cff}, .count = 3, .label = label});
  chips.push_back(mw::StatusChip{.color = mw::Argb{0xffd4a017}, .count = 2, .label = "Unassigned"});
  window.set_status_chips(std::move(chips));
  window.set_hidden_archived_count(1);
  window.set_toast_message("Archived Ivo Brandt");
  window.set_toast_has_undo(true);
  window.set_toast_visible(true);
  mw::test::settle();
});

// The first card's menu, opened from its "..." button, with the mark moved
// by Down to its second entry.
const bool menu_keys = mw::test::register_scene("card_menu_keys.png", [](mw::MainWindow& window) {
  CardData first = card("Ada Quill", "Delivered", "Dec 14", "ada@example.org");
  first.discord_user_id = "4242";
  first.shopify_order_url = "https://example.org/orders/1";
  window.set_cards({first, card("Cleo Marsh", "In Transit", "Dec 2", "cleo@example.org")});
  mw::test::settle();
  open_menu_and_press(window, mw::test::card_tiles(window).front(), Qt::Key_Down, 2);
});
// A board scrolled to its last row: that row's card has no room below it,
// so its menu (every entry present) opens above it, whole in the window,
// and Up from the bottom marks "Open GH Issue" in view.
const bool menu_bottom = mw::test::register_scene("card_menu_bottom.png", [](mw::MainWindow& window) {
  CardData every_entry = card("Ada Quill", "Delivered", "Dec 14", "ada@example.org");
  every_entry.is_unassigned = true;
  every_entry.discord_user_id = "4242";
  every_entry.shopify_customer_url = "https://example.org/customers/1";
  every_entry.shopify_order_url = "https://example.org/orders/1";
  every_entry.github_issue_url = "https://example.org/issues/1";
  every_entry.show_refresh = true;
  every_entry.refresh_label = "Refresh";
  window.set_cards(std::vector<CardData>(12, every_entry));
  mw::test::settle();
  QQuickItem* board = mw::test::find_item(window, QStringLiteral("CardBoard"));
  if (!board) return;
  board->setProperty("contentY", 200);
  mw::test::settle();
  open_menu_and_press(window, mw::test::card_tiles(window).back(), Qt::Key_Up, 4);
});

// Cards of six items: the squares run past the card's edge, which fades
// under an arrow; the middle card's row scrolled to its end (its arrow
// clicked), the pointer on it, shows the add slot whole.
const bool six_items = mw::test::register_scene("card_six_items.png", [](mw::MainWindow& window) {
  const auto six = [](CardData c) {
    c.item_squares = {square("Headset", "HE", 0, "HS-1042"), square("Controller", "CO", 2, ""),
                      square("Dock", "DO", 3, "DK-77"),      square("Lens Kit", "LK", 4, ""),
                      square("Case", "CA", 5, "TC-100"),     square("Charger", "CH", 6, "")};
    c.item_display_label = "Headset, Controller, Dock, Lens Kit, Case, Charger";
    return c;
  };
  window.set_cards({six(card("Ada Quill", "In Transit", "Dec 14", "ada@example.org")),
                    six(card("Cleo Marsh", "Delivered", "Dec 2", "cleo@example.org")),
                    card("Dev Patel", "Return Created", "Nov 28", "dev@example.org")});
  mw::test::settle();
  const std::vector<QQuickItem*> tiles = mw::test::card_tiles(window);
  if (tiles.size() < 2) return;
  QQuickItem* arrow = mw::test::find_item(tiles[1], QStringLiteral("squares-more-after"));
  if (!arrow) return;
  const QPoint at = arrow->mapToScene(QPointF(arrow->width() / 2, arrow->height() / 2)).toPoint();
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {}, at);
  QTest::mouseMove(window.quick_window(), tiles[1]->mapToScene(QPointF(150, 60)).toPoint());
  QTest::qWait(600);
  mw::test::settle();
});
}  // namespace
