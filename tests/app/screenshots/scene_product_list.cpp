// The product grid of the by-product view with pictures, placeholders and a
// dimmed tile, and the add-product dialog over it with its error line, cut
// inside the card, and with the pointer on it showing the whole text.
#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::MainWindow;
using mw::ProductTile;

// A stand-in product photo: a lit body on a soft gradient.
QImage picture(QColor body, int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(0, 0, 0, height);
  ground.setColorAt(0, QColor(0xe8, 0xea, 0xf0));
  ground.setColorAt(1, QColor(0xb8, 0xbe, 0xcc));
  painter.fillRect(image.rect(), ground);
  painter.setPen(Qt::NoPen);
  painter.setBrush(body);
  painter.drawEllipse(QRectF(width * 0.2, height * 0.2, width * 0.6, height * 0.6));
  painter.setBrush(body.lighter(160));
  painter.drawEllipse(QRectF(width * 0.32, height * 0.3, width * 0.16, height * 0.16));
  return image;
}

// A tile with a picture of `body`'s colour, `width` x `height` pixels.
ProductTile pictured(std::string name, int count, QColor body, int width, int height) {
  return ProductTile{.has_image = true,
                     .image = mw::test::picture_of(picture(body, width, height)),
                     .image_hint = "https://cdn.example/products/" + name + ".png",
                     .name = name,
                     .product_id = "p-" + name,
                     .recipient_count = count};
}

void show_products(MainWindow& window) {
  ProductTile dimmed = pictured("Ember Travel Case", 7, QColor(0x2d, 0x8a, 0x5a), 80, 120);
  dimmed.dimmed = true;
  window.set_active_mode_index(3);
  window.set_product_tiles({
      pictured("Aurora Lens Kit", 12, QColor(0x3a, 0x6a, 0xee), 96, 96),
      pictured("Beacon Headset", 1, QColor(0xc0, 0x50, 0x40), 160, 90),
      ProductTile{
          .image_hint = "https://cdn.example/products/dock.png", .name = "Cinder Charging Dock", .recipient_count = 4},
      ProductTile{.name = "Drift Controller"},
      dimmed,
      pictured("Fathom Replacement Face Cushion with Extended Strap and Carry Pouch", 23, QColor(0xc0, 0xa0, 0x60), 96,
               96),
      ProductTile{.name = "Glint Cable", .recipient_count = 2},
  });
  window.set_show_recipient_grid(false);
  window.set_show_option_grid(true);
  mw::test::settle();
}

const bool product_list = mw::test::register_scene("product_list.png", show_products);

// A search that leaves no product of the four.
const bool product_search_empty = mw::test::register_scene("product_search_empty.png", [](MainWindow& window) {
  show_products(window);
  window.set_search_text("zzz");
  window.set_search_result_count(0);
  window.set_product_tiles({});
  mw::test::settle();
});

void open_add_product(MainWindow& window) {
  show_products(window);
  window.set_add_product_name("Halo Stand");
  window.set_add_product_shopify_url("https://harbrook.example/products/halo-stand");
  window.set_add_product_validation_error("Could not save product to GitHub. Check your connection and try again.");
  window.set_add_product_visible(true);
  mw::test::settle();
}

const bool add_product = mw::test::register_scene("add_product.png", open_add_product);

// The pointer on the cut error line shows the whole text.
const bool add_product_error_tip = mw::test::register_scene("add_product_error_tip.png", [](MainWindow& window) {
  open_add_product(window);
  mw::test::show_tip_of(window, "AddProductErrorLine");
});

// Tab three times, to "Add Product", then Shift+Tab as a keyboard sends it:
// the ring goes back to "Discard".
const bool add_product_shift_tab = mw::test::register_scene("add_product_shift_tab.png", [](MainWindow& window) {
  open_add_product(window);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  QTest::keyClick(window.quick_window(), Qt::Key_Backtab, Qt::ShiftModifier);
  mw::test::settle();
});
}  // namespace
