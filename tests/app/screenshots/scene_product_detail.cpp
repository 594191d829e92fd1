// The product detail beside the board: a product with its picture, links
// and units, one of them selected; the same with an issue address too long
// for the panel; the serial entry opened from "+"; and the units a search
// keeps.
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::DetailUnit;
using mw::MainWindow;

// Designated initializers have to follow the order in which DetailUnit declares its fields, so the
// card comes first here although it is the last parameter. Left out, it gives an empty
// assigned_card_name, as for the "Available" and "Processing" units below.
DetailUnit unit(std::string serial, std::string state, std::uint32_t color, std::string card = "") {
  return DetailUnit{.assigned_card_name = std::move(card),
                    .serial_id = std::move(serial),
                    .state = std::move(state),
                    .state_color = mw::Argb{color}};
}

// Both shapes share the picture's centre: the circle spans 34 to 94 and the square 50 to 78, each
// with its middle at x 64 of 128. The fill has to come first, because a QImage made from a size
// starts with undefined pixels.
QImage product_picture() {
  QImage picture(128, 96, QImage::Format_ARGB32);
  picture.fill(QColor("#3d5a80"));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor("#e0fbfc"));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QRectF(34, 18, 60, 60));
  painter.setBrush(QColor("#ee6c4d"));
  painter.drawRoundedRect(QRectF(50, 34, 28, 28), 6, 6);
  return picture;
}

// The common base of the scenes here. It doesn't settle, so each scene can replace single values
// afterwards and let the window catch up once.
void show_product(MainWindow& window) {
  window.set_detail_product_id("prod-headset");
  window.set_detail_product_name("Lumet Headset Mk II");
  window.set_detail_image(product_picture());
  window.set_detail_has_image(true);
  window.set_detail_shopify_url("https://lumet.example/products/headset-mk-ii");
  window.set_detail_issue_url("https://github.com/Harbrook/lumet-dispatch/issues/70");
  // The order matters to the scenes that select by position: index 1 is LH2-0002 and index 3 is
  // LH2-0004.
  window.set_detail_units({unit("LH2-0001", "Available", 0xff2d6b2d),
                           unit("LH2-0002", "Assigned", 0xff2a4578, "Ada Lovelace"),
                           unit("LH2-0003", "In Transit", 0xff7a6520, "Grace Hopper"),
                           unit("LH2-0004", "Delivered", 0xff1a7a1a, "Katherine Johnson"),
                           unit("LH2-0005", "Return Underway", 0xff7a4a10, "Margaret Hamilton"),
                           unit("LH2-0006", "Processing", 0xff2a5a6a)});
  window.set_product_detail_visible(true);
}

// The constant exists for its initializer, which registers the scene before main runs; the lambda
// itself is called later, once a window is open.
const bool detail = mw::test::register_scene("product_detail.png", [](MainWindow& window) {
  show_product(window);
  window.set_show_filtered_breadcrumb(true);
  window.set_filtered_label("Lumet Headset Mk II");
  window.set_breadcrumb_label("LH2-0002");
  window.set_detail_selected_unit_index(1);
  mw::test::settle();
});

// An issue address longer than the panel is cut inside it, and the pointer
// on it shows it whole.
const bool long_link = mw::test::register_scene("product_detail_long_link.png", [](MainWindow& window) {
  show_product(window);
  window.set_detail_issue_url("https://github.com/Harbrook/lumet-dispatch-fulfilment-and-returns/issues/104857");
  window.set_detail_selected_unit_index(3);
  window.set_breadcrumb_label("LH2-0004");
  mw::test::settle();
  mw::test::show_tip_of(window, "issue-link-text");
});

const bool serial_entry = mw::test::register_scene("product_detail_serial_entry.png", [](MainWindow& window) {
  show_product(window);
  mw::test::settle();
  QQuickItem* search = mw::test::find_item(window, QStringLiteral("unit-search-input"));
  QQuickItem* add = mw::test::find_item(window, QStringLiteral("add-unit-touch"));
  // Without either item the scene ends early, and the window is still grabbed as it stands.
  if (!search || !add) return;
  // Key clicks are sent to the window, which passes them to the focused item, so the search field
  // needs the focus before the typing.
  search->forceActiveFocus();
  for (const char* typed = "LH2-00"; *typed; ++typed) QTest::keyClick(window.quick_window(), *typed);
  window.set_detail_units(
      {unit("LH2-0001", "Available", 0xff2d6b2d), unit("LH2-0002", "Assigned", 0xff2a4578, "Ada Lovelace")});
  mw::test::settle();
  // The click needs window coordinates, so the button's centre is mapped only after settling, when
  // the shorter list has been laid out.
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {},
                    add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
  mw::test::settle();
  // Nothing is focused by hand here: these keys go wherever the click on the button left the
  // focus.
  for (const char* typed = "07"; *typed; ++typed) QTest::keyClick(window.quick_window(), *typed);
  mw::test::settle();
});
// The search the window keeps, and the units it leaves.
const bool unit_search = mw::test::register_scene("product_detail_unit_search.png", [](MainWindow& window) {
  show_product(window);
  window.set_detail_unit_search("2");
  window.set_detail_units({unit("LH2-0002", "Assigned", 0xff2a4578, "Ada Lovelace")});
  mw::test::settle();
});
}  // namespace
