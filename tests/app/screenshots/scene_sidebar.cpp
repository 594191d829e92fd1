// The recipient sidebar beside the board: a recipient with an avatar and a
// GitHub link, the same with an e-mail too long for the panel under the
// pointer, one without an avatar on a green Purpose, and one without
// Purpose, e-mail or customer whose Rx OD and Discord editors and Purpose
// popup are open; the Purpose popup worked by keys, and an editor left by a
// click away.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/ui/sidebar_recipient.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::MainWindow;

const bool shown = mw::test::register_scene("sidebar.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window, true);
  window.set_sidebar_link("https://github.com/Harbrook/lumet-dispatch/issues/17");
  mw::test::settle();
});

// An e-mail longer than the panel is cut at its edge, and the pointer on it
// shows it whole.
const bool long_email = mw::test::register_scene("sidebar_long_email.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window, true);
  window.set_sidebar_email("ada.quill.fulfilment-and-returns@harbrook-lumet-dispatch.example.org");
  mw::test::settle();
  mw::test::show_tip_of(window, "sidebar-email-value");
});

// No avatar on a green Purpose circle: the initial in the colour that reads.
const bool initial = mw::test::register_scene("sidebar_initial.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window);
  window.set_sidebar_purpose("Beta tester");
  window.set_sidebar_purpose_color(mw::Argb{0xff4caf50});
  mw::test::settle();
});

const bool editing = mw::test::register_scene("sidebar_editing.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window);
  window.set_sidebar_purpose("");
  window.set_sidebar_shopify_url("");
  window.set_sidebar_email("");
  window.set_editing_discord_username(true);
  window.set_editing_rx_od(true);
  mw::test::settle();
  // The drafts are the window's own; the editor shows what was typed so far.
  if (QQuickItem* panel = mw::test::find_item(window, QStringLiteral("RecipientSidebar"))) {
    panel->setProperty("discord_username_input", QStringLiteral("ada.quill#2"));
    panel->setProperty("rx_od_input", QStringLiteral("+1.50"));
    QMetaObject::invokeMethod(panel, "open_purpose_popup");
  }
  mw::test::settle();
});

// The Purpose popup opened on the current Purpose, the mark moved down by
// one with the keys.
const bool purpose_keys = mw::test::register_scene("sidebar_purpose_keys.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window);
  mw::test::settle();
  if (QQuickItem* panel = mw::test::find_item(window, QStringLiteral("RecipientSidebar")))
    QMetaObject::invokeMethod(panel, "open_purpose_popup");
  mw::test::settle();
  QTest::keyClick(window.quick_window(), Qt::Key_Down);
  mw::test::settle();
});

// An Rx OD editor with a draft after a click away from it: open, unlit,
// its draft kept, while the keys are the board's.
const bool editor_left = mw::test::register_scene("sidebar_editor_left.png", [](MainWindow& window) {
  mw::test::show_sidebar_recipient(window);
  window.set_editing_rx_od(true);
  mw::test::settle();
  if (QQuickItem* panel = mw::test::find_item(window, QStringLiteral("RecipientSidebar")))
    panel->setProperty("rx_od_input", QStringLiteral("+1.259"));
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {}, QPoint(1194, 400));
  mw::test::settle();
});
}  // namespace
