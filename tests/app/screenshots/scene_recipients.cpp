// The by-recipient grid, the recipient picker (also with a row marked from
// the keyboard) and its create-recipient form, from fixture cards and
// recipients.
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include "app/board/recipient_tiles.h"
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
}  // namespace
