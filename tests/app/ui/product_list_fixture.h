#pragma once
// The product grid and the add-product dialog inside a real shown window:
// rows set through the window's typed API, lookups by the elements' names,
// clicks at an element's centre, and a log of the window callbacks they
// raise ("tile-clicked Lens").

#include <gtest/gtest.h>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "tests/app/shown_window.h"

namespace mw::test {

class ProductListTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    window->on_tile_clicked([this](const std::string& name) { raised.push_back("tile-clicked " + name); });
    window->on_product_add_clicked([this] { raised.push_back("add-clicked"); });
    window->on_add_product_discard([this] { raised.push_back("discard"); });
    window->on_add_product_submit([this] { raised.push_back("submit"); });
    window->on_add_product_name_changed([this](const std::string& text) { raised.push_back("name " + text); });
    window->on_add_product_shopify_url_changed([this](const std::string& text) { raised.push_back("url " + text); });
    window->on_add_product_suggestion_selected(
        [this](const std::string& value) { raised.push_back("suggestion " + value); });
  }

  // Waits for the window's layout, then lets views create the items their
  // layout asked for.
  void settle() const {
    ShownWindow::settle();
    test::settle();
  }
  void show_list(std::vector<ProductTile> tiles = {}) {
    window->set_product_tiles(std::move(tiles));
    window->set_show_option_grid(true);
    window->set_show_recipient_grid(false);
    settle();
  }
  void open_dialog() {
    window->set_add_product_visible(true);
    settle();
  }

  // The tile of row `index` among the created ones, or nullptr.
  QQuickItem* tile(int index) {
    for (QQuickItem* found : items("ProductTileView")) {
      if (found->property("index").toInt() == index) return found;
    }
    return nullptr;
  }
  // An element's rectangle relative to `origin`'s top-left corner.
  static QRectF relative(QQuickItem* found, QQuickItem* origin) {
    if (!found || !origin) return {};
    return QRectF(found->mapToItem(origin, QPointF(0, 0)), found->size());
  }
  QRectF relative(const char* name, const char* origin) { return relative(item(name), item(origin)); }
  QString text_of(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
  QPoint centre(QQuickItem* found) {
    return found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint();
  }
  void click_item(QQuickItem* found) {
    ASSERT_NE(found, nullptr);
    click_at(centre(found));
  }
  void click_item(const char* name) {
    ASSERT_NE(item(name), nullptr) << name;
    click_item(item(name));
  }
  void click_at(QPoint point) {
    QTest::mouseClick(root, Qt::LeftButton, {}, point);
    settle();
  }
  // QTest types whole texts into widgets only.
  void type(const char* text) {
    for (; *text; ++text) QTest::keyClick(root, *text);
    settle();
  }
  // The window-private suggestion rows and their flag on the QML root.
  void set_suggestions(bool shown, const std::vector<std::pair<QString, QString>>& rows) {
    QVariantList list;
    for (const auto& [label, value] : rows) list.append(QVariantMap{{"label", label}, {"value", value}});
    QQmlProperty::write(state, QStringLiteral("add_product_suggestions"), list);
    QQmlProperty::write(state, QStringLiteral("add_product_show_suggestions"), shown);
    settle();
  }

  std::vector<std::string> raised;
};

}  // namespace mw::test
