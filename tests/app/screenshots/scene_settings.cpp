// The settings dialog, unconfigured, and with a Discord token the keyring
// refused: its entry stays open under the warning and the save status line.
#include <QQuickItem>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::MainWindow;

const bool unconfigured = mw::test::register_scene("settings.png", [](MainWindow& window) {
  window.set_settings_modal_open(true);
  mw::test::settle();
});

const bool token_refused = mw::test::register_scene("settings_token_refused.png", [](MainWindow& window) {
  window.set_settings_modal_open(true);
  window.set_settings_status("Failed to save token: no keyring is running");
  window.set_discord_token_input("bot-token-typed");
  mw::test::settle();
  if (QQuickItem* modal = mw::test::find_item(window, QStringLiteral("SettingsModal")))
    modal->setProperty("discord_token_editing", true);
  // The keyring's whole answer, which the toast wraps.
  window.set_toast_message(
      "Failed to store Discord token: failed to write credential: Couldn't access the Secret Service: "
      "no keyring daemon answers on this session's bus");
  window.set_toast_is_warning(true);
  window.set_toast_visible(true);
  mw::test::settle();
});
}  // namespace
