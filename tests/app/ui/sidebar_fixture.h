#pragma once
// The recipient sidebar inside a real window, offscreen, showing the fixture
// recipient: lookups of its parts, clicks and keys, and a log of every
// window callback the sidebar can reach, one line each ("sidebar_save_rx_od
// Ada Quill|+1.50").

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "tests/app/shown_window.h"
#include "tests/app/ui/sidebar_recipient.h"

namespace mw::test {

class SidebarTest : public ShownWindow {
 protected:
  // The board area's top-left corner in the window, without the breadcrumb.
  static constexpr QPointF kBoardArea{60, 72};

  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    record_callbacks();
    show_sidebar_recipient(*window);
    settle();
  }

  QQuickItem* panel() const { return item("RecipientSidebar"); }
  // An element's rectangle relative to the panel's top-left corner.
  QRectF in_panel(const char* name) const {
    QQuickItem* found = item(name);
    if (!found) return {};
    return QRectF(found->mapToItem(panel(), QPointF(0, 0)), found->size());
  }
  QString text_of(const char* name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
  QString active_focus_name() const {
    return root->activeFocusItem() ? root->activeFocusItem()->objectName() : QString();
  }

  // Clicks at a point relative to an element's top-left corner (its centre
  // by default).
  void click_on(const char* name, QPointF offset = {-1, -1}) {
    QQuickItem* found = item(name);
    ASSERT_NE(found, nullptr) << name;
    const QPointF at = offset.x() < 0 ? QPointF(found->width() / 2, found->height() / 2) : offset;
    QTest::mouseClick(root, Qt::LeftButton, {}, found->mapToScene(at).toPoint());
    settle();
  }
  // A click on the panel's empty lower part: the sidebar takes the focus.
  void focus_panel() { click_on("RecipientSidebar", {160, 560}); }

  std::vector<std::string> raised;

 private:
  void record_callbacks() {
    auto with_id = [this](const char* name) {
      return [this, name](const std::string& id) { raised.push_back(std::string(name) + " " + id); };
    };
    auto with_value = [this](const char* name) {
      return [this, name](const std::string& id, const std::string& value) {
        raised.push_back(std::string(name) + " " + id + "|" + value);
      };
    };
    window->on_sidebar_copy_rx(with_id("sidebar_copy_rx"));
    window->on_sidebar_view_link(with_id("sidebar_view_link"));
    window->on_sidebar_view_profile(with_id("sidebar_view_profile"));
    window->on_sidebar_save_discord_username(with_value("sidebar_save_discord_username"));
    window->on_sidebar_save_purpose(with_value("sidebar_save_purpose"));
    window->on_sidebar_save_rx_od(with_value("sidebar_save_rx_od"));
    window->on_sidebar_save_rx_os(with_value("sidebar_save_rx_os"));
    window->on_breadcrumb_back([this] { raised.push_back("breadcrumb_back"); });
    window->on_sidebar_close([this] { raised.push_back("sidebar_close"); });
    window->on_esc_pressed([this] { raised.push_back("esc_pressed"); });
    window->on_character_pressed(with_id("character_pressed"));
  }
};

}  // namespace mw::test
