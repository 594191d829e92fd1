#pragma once
// One recipient as the application loads it into the recipient sidebar, set
// through the window's typed API; shared by the sidebar's tests and its
// screenshots.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include "app/window/main_window.h"

namespace mw::test {

// A small non-square picture: cover-fitting has to crop it.
inline QImage sidebar_fixture_avatar() {
  QImage image(96, 64, QImage::Format_ARGB32);
  image.fill(QColor("#2b5d8a"));
  QPainter painter(&image);
  QRadialGradient glow(48, 26, 30);
  glow.setColorAt(0, QColor("#f6c58f"));
  glow.setColorAt(1, QColor("#2b5d8a"));
  painter.setPen(Qt::NoPen);
  painter.setBrush(glow);
  painter.drawEllipse(QPointF(48, 26), 22, 22);
  painter.setBrush(QColor("#1c2c44"));
  painter.drawEllipse(QPointF(48, 78), 34, 26);
  return image;
}

// Ada Quill: a Purpose, a Discord name, an e-mail, a Shopify customer and
// both prescription values; no avatar and no GitHub link unless asked.
inline void show_sidebar_recipient(MainWindow& window, bool with_avatar = false) {
  window.set_purpose_options({"Beta tester", "Clinical trial", "Staff"});
  window.set_sidebar_recipient_id("Ada Quill");
  window.set_sidebar_name("Ada Quill");
  window.set_sidebar_has_recipient(true);
  window.set_sidebar_initial("A");
  window.set_sidebar_purpose("Clinical trial");
  window.set_sidebar_purpose_color(Argb{0xff3cb371});
  window.set_sidebar_discord_username("ada.quill");
  window.set_sidebar_email("ada@example.org");
  window.set_sidebar_shopify_url("https://admin.shopify.com/store/demo/customers/42");
  window.set_sidebar_rx_od("+1.25");
  window.set_sidebar_rx_os("-0.75");
  if (with_avatar) window.set_sidebar_avatar(sidebar_fixture_avatar());
  window.set_sidebar_has_avatar(with_avatar);
  window.set_sidebar_visible(true);
}

}  // namespace mw::test
