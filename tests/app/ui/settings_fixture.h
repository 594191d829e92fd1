#pragma once
// The settings dialog inside a real window, offscreen: lookups by the
// system's names, clicks at an element's centre, and a log of the settings
// callbacks with what the window held when each was raised.

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "tests/app/shown_window.h"

namespace mw::test {

class SettingsDialogTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    window->on_settings_cancel_clicked([this] { raised.push_back("cancel"); });
    window->on_settings_save_clicked([this] { raised.push_back("save"); });
    window->on_shopify_token_clear([this] { raised.push_back("shopify-clear"); });
    window->on_discord_token_save([this] {
      raised.push_back("discord-save " + window->get_discord_token_input() +
                       (modal()->property("discord_token_editing").toBool() ? " editing" : ""));
    });
    window->on_discord_token_clear([this] { raised.push_back("discord-clear"); });
  }

  void open() {
    window->set_settings_modal_open(true);
    settle();
  }
  QQuickItem* modal() { return item("SettingsModal"); }
  // Position relative to the dialog's panel, size.
  QRectF panel_geometry(const char* name) {
    QQuickItem* found = item(name);
    if (!found) return {};
    return QRectF(window_pos(found) - QPointF(360, 90), QSizeF(found->width(), found->height()));
  }
  QString text_of(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
  void click_item(const char* name) {
    QQuickItem* found = item(name);
    ASSERT_NE(found, nullptr) << name;
    click(found->mapToScene(QPointF(found->width() / 2, found->height() / 2)));
  }
  // QTest types whole texts into widgets only.
  void type(const char* text) {
    for (; *text; ++text) QTest::keyClick(root, *text);
  }
  bool modal_flag(const char* name) { return modal()->property(name).toBool(); }
  void set_modal_flag(const char* name, bool value) {
    modal()->setProperty(name, value);
    settle();
  }

  std::vector<std::string> raised;
};

}  // namespace mw::test
