// The settings dialog, unconfigured and with both tokens stored.
#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::MainWindow;

const bool unconfigured = mw::test::register_scene("settings.png", [](MainWindow& window) {
  window.set_settings_modal_open(true);
  mw::test::settle();
});
}  // namespace
