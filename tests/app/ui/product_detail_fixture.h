#pragma once
// The product detail panel inside a shown window, offscreen: fixture
// products set through the window's typed API, lookups of the panel's
// elements by their names, and a log of the eight callbacks it raises, each
// with the selection the window held when it was raised.

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "tests/app/shown_window.h"

namespace mw::test {

inline DetailUnit detail_unit(std::string serial, std::string state = "Available", std::string card = "") {
  return DetailUnit{.assigned_card_name = std::move(card),
                    .serial_id = std::move(serial),
                    .state = std::move(state),
                    .state_color = Argb{0xff2d6b2d}};
}

class ProductDetailTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    record_callbacks();
  }

  // Shows product P1 ("Headset") with `units`, both links present.
  void show_product(std::vector<DetailUnit> units = {}) {
    window->set_detail_product_id("P1");
    window->set_detail_product_name("Headset");
    window->set_detail_shopify_url("https://shop.example/products/headset");
    window->set_detail_issue_url("https://github.com/Harbrook/lumet-dispatch/issues/70");
    window->set_detail_units(std::move(units));
    window->set_product_detail_visible(true);
    settle();
  }

  QQuickItem* panel() const { return item("ProductDetail"); }
  // The unit row of model row `index` while it exists.
  QQuickItem* row(int index) const {
    for (QQuickItem* found : items("DetailUnitRow"))
      if (found->property("index").toInt() == index) return found;
    return nullptr;
  }
  // An element's rectangle relative to the panel's top-left corner.
  QRectF in_panel(QQuickItem* found) const {
    if (!found || !panel()) return {};
    return QRectF(found->mapToItem(panel(), QPointF(0, 0)), QSizeF(found->width(), found->height()));
  }
  QRectF in_panel(const char* name) const { return in_panel(item(name)); }
  static QPointF centre(QQuickItem* found) {
    return found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
  }
  void click_item(QQuickItem* found) {
    ASSERT_NE(found, nullptr);
    click(centre(found));
    settle();
  }
  void click_item(const char* name) {
    SCOPED_TRACE(name);
    click_item(item(name));
  }
  void click_row(int index) {
    SCOPED_TRACE(index);
    click_item(row(index) ? find_item(row(index), QStringLiteral("unit-row-touch")) : nullptr);
  }
  QString text_of(const char* name) const { return item(name) ? item(name)->property("text").toString() : QString(); }

  std::vector<std::string> raised;

 private:
  void record_callbacks() {
    auto one = [this](const char* name) {
      return [this, name](const std::string& a) { raised.push_back(std::string(name) + " " + a); };
    };
    // The selection as the window holds it when a unit callback is raised.
    auto two = [this](const char* name) {
      return [this, name](const std::string& a, const std::string& b) {
        raised.push_back(
            std::string(name) + " " + a + " " + b + " [" + std::to_string(window->get_detail_selected_unit_index()) +
            " " + window->get_breadcrumb_label() + (window->get_detail_creating_unit() ? " creating" : "") + "]");
      };
    };
    window->on_product_sidecar_archive(one("archive"));
    window->on_product_sidecar_set_image(one("set_image"));
    window->on_product_sidecar_view_issue(one("view_issue"));
    window->on_product_sidecar_view_shopify(one("view_shopify"));
    // The search kept in the window, as the application's handler keeps it.
    window->on_detail_unit_search_changed([this](const std::string& text) {
      raised.push_back("search " + text);
      window->set_detail_unit_search(text);
    });
    window->on_product_unit_selection_changed(two("selection"));
    window->on_product_create_unit_with_serial(two("create"));
    window->on_product_change_unit_state(two("change_state"));
  }
};

}  // namespace mw::test
