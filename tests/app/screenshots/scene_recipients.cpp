// The by-recipient grid (also as going back from a recipient leaves it), the
// recipient picker (also with a row marked from the keyboard) and its
// create-recipient form, from fixture cards and recipients.
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include "app/board/recipient_tiles.h"
#include "app/handlers/navigation_handlers.h"
#include "app/session/session.h"
#include "tests/app/board/test_support.h"

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::Argb;
using mw::CardData;
using mw::MainWindow;

// A round-ish two-tone picture standing in for a Discord avatar.
QImage avatar(QColor back, QColor front) {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(back);
  QPainter painter(&image);
  painter.setBrush(front);
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRect(16, 10, 32, 32));
  painter.drawEllipse(QRect(6, 44, 52, 40));
  return image;
}

std::vector<CardData> recipient_cards() {
  const Argb research{0xff4caf50}, press{0xffe0a030}, staff{0xff7e57c2};
  std::vector<CardData> cards = {
      CardData{.recipient_name = "Ada Brennan",
               .email = "ada@example.org",
               .purpose_color = research,
               .avatar = mw::test::picture_of(avatar(QColor("#35507a"), QColor("#f2d0b0")))},
      CardData{.recipient_name = "Alder Quist", .contact_secondary = "@alder", .purpose_color = press},
      CardData{.recipient_name = "amira holt", .email = "amira.holt@example.org", .purpose_color = staff},
      CardData{.recipient_name = "Anselm Ward", .purpose_color = research},
      CardData{.recipient_name = "Aurelie Marchetti-Lindqvist",
               .email = "aurelie.marchetti.lindqvist@example.org",
               .purpose_color = press},
      CardData{.recipient_name = "Ayo Okafor",
               .email = "ayo@example.org",
               .purpose_color = research,
               .avatar = mw::test::picture_of(avatar(QColor("#7a3550"), QColor("#c89070")))},
      CardData{.recipient_name = "Bram Osei", .contact_secondary = "@bram", .purpose_color = staff},
      CardData{.recipient_name = "Bettina Kahl", .email = "bettina@example.org", .purpose_color = press},
      CardData{.recipient_name = "Corin Vale",
               .is_unassigned = true,
               .unassigned_customer_name = "Corin Vale",
               .purpose_color = research},
      CardData{.recipient_name = "Dario Fenn", .email = "dario@example.org", .purpose_color = research},
      CardData{.recipient_name = "Juno Park",
               .email = "juno@example.org",
               .purpose_color = staff,
               .avatar = mw::test::picture_of(avatar(QColor("#2f6a5a"), QColor("#e8c4a0")))},
      CardData{.recipient_name = "Mira Solberg", .contact_secondary = "@mira", .purpose_color = press},
      CardData{.recipient_name = "Noor Haddad", .email = "noor@example.org", .purpose_color = research},
      CardData{.recipient_name = "Quentin Ash", .purpose_color = staff},
  };
  return cards;
}

void open_picker(MainWindow& window) {
  window.set_cards(recipient_cards());
  window.set_picker_card_index(8);
  window.set_picker_card_name("Corin Vale");
  window.set_picker_recipients({{"Ada Brennan", "Ada Brennan"},
                                {"Bettina Kahl", "Bettina Kahl"},
                                {"Dario Fenn", "Dario Fenn"},
                                {"Juno Park", "Juno Park"},
                                {"Noor Haddad", "Noor Haddad"}});
  window.set_show_recipient_picker(true);
  mw::test::settle();
}

const bool tiles = mw::test::register_scene("recipient_tiles.png", [](MainWindow& window) {
  const std::vector<CardData> cards = recipient_cards();
  auto [rows, row_count] = mw::build_recipient_tiles(mw::test::shared_rows(cards), mw::FilterSet{"Dario Fenn"});
  window.set_active_mode_index(2);
  window.set_recipient_tiles(std::move(rows));
  window.set_recipient_tiles_row_count(row_count);
  window.set_sidebar_recipient_id("Bram Osei");
  window.set_show_option_grid(true);
  window.set_show_recipient_grid(true);
  mw::test::settle();
});

const bool picker = mw::test::register_scene("recipient_picker.png", [](MainWindow& window) { open_picker(window); });

// Down twice from the search: the second row is the one Return picks.
const bool picker_keys = mw::test::register_scene("recipient_picker_keys.png", [](MainWindow& window) {
  open_picker(window);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down}) {
    QTest::keyClick(window.quick_window(), key);
    mw::test::settle();
  }
});

const bool create = mw::test::register_scene("create_recipient.png", [](MainWindow& window) {
  open_picker(window);
  QMetaObject::invokeMethod(mw::test::window_state(window), "picker_show_create_form");
  mw::test::settle();
});
// Bea's view left by Escape, through the application's own handlers: the
// grid is back with no tile drawn as chosen, and it ends above the
// archived-results footer.
const bool grid_back = mw::test::register_scene("recipient_grid_back.png", [](MainWindow& window) {
  // The handlers hold the session for as long as the window can raise
  // them; the window outlives this scene's function, so the session is
  // left to the end of the run.
  auto* session = new mw::Session(window.as_weak());
  window.on_tile_clicked(mw::make_tile_clicked(*session));
  window.on_breadcrumb_back(mw::make_breadcrumb_back(*session));
  window.on_esc_pressed(mw::make_esc_pressed(*session));
  window.on_tab_clicked(mw::make_tab_clicked(*session));
  std::vector<mw::CardViewModel> cards;
  for (const CardData& row : recipient_cards())
    cards.push_back(mw::test::board_card(row.recipient_name, "c-" + row.recipient_name));
  for (const char* name :
       {"Bea Lund",    "Cato Reyes",  "Elin Berg",  "Farah Aziz", "Gideon Roe", "Hale Ortiz", "Ines Okafor",
        "Kasper Holm", "Lio Chen",    "Mara Velde", "Nils Aune",  "Odile Marr", "Pia Strand", "Rafe Kwan",
        "Sana Idris",  "Tomas Reyes", "Ulla Voss",  "Vik Rao",    "Wren Hale",  "Yara Moss",  "Zeno Platt"})
    cards.push_back(mw::test::board_card(name, std::string("c-") + name));
  session->board.cards.assign(std::move(cards));
  window.invoke_tab_clicked(mw::mode_index(mw::ViewMode::ByRecipient));
  mw::test::settle();
  // Bea's tile chosen; her sidebar as its load leaves it (the scene has no
  // store to load it from).
  window.invoke_tile_clicked("Bea Lund");
  window.set_sidebar_recipient_id("Bea Lund");
  window.set_sidebar_name("Bea Lund");
  window.set_sidebar_visible(true);
  mw::test::settle();
  QTest::keyClick(window.quick_window(), Qt::Key_Escape);
  mw::test::settle();
  window.set_hidden_archived_count(2);
  window.set_current_show_archived(false);
  mw::test::settle();
});
}  // namespace
