// The window's life: creation with its QML and fonts, run, show, hide, weak
// handles, and the key handler's glue to the pure key rules.
#include "app/window/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "app/window/board_cards.h"
#include "app/window/focus_chain.h"
#include "app/window/fonts.h"
#include "app/window/keys.h"
#include "app/window/style_palette.h"

// The Merrowin.Window module's type registration, generated into a file that
// nothing else names: naming it keeps the linker from leaving it out.
void qml_register_types_Merrowin_Window();

namespace mw {

namespace {
constexpr int kInterFaces = 4;
}

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
  // The QML reads this object's properties until it is gone.
  engine_.reset();
}

std::expected<std::shared_ptr<MainWindow>, std::string> MainWindow::create() {
  if (!qApp) return std::unexpected("The UI platform is not initialised");
  volatile auto registration = &qml_register_types_Merrowin_Window;
  Q_UNUSED(registration);
  auto window = std::make_shared<MainWindow>();
  window->palette_ = new StylePalette(window.get());
  window->board_cards_ = new BoardCards(*window);

  if (register_inter_fonts() != kInterFaces) return std::unexpected("An Inter font face could not be registered");

  // The engine is the window's child: the module's singletons find their
  // window through it (of_engine).
  window->engine_ = std::make_unique<QQmlApplicationEngine>(window.get());
  window->engine_->addImageProvider(QStringLiteral("mw"), new WindowImageProvider);
  // The module lives at qrc:/Merrowin/; its components in folders by role
  // import it by name, which Qt 6.4 finds only with the resource root on the
  // import path.
  window->engine_->addImportPath(QStringLiteral("qrc:/"));
  window->engine_->load(QUrl(QStringLiteral("qrc:/Merrowin/Main.qml")));
  const auto roots = window->engine_->rootObjects();
  window->quick_window_ = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
  if (!window->quick_window_) return std::unexpected("The main window could not be created");
  keep_tab_in_dialogs(window->quick_window_);
  keep_focus_visible(window->quick_window_, [raw = window.get()] { raw->reset_focus(); });
  return window;
}

MainWindow* MainWindow::of_engine(const QQmlEngine* engine) {
  return engine ? qobject_cast<MainWindow*>(engine->parent()) : nullptr;
}

std::expected<void, std::string> MainWindow::show() {
  if (!quick_window_) return std::unexpected("The window has no element tree");
  quick_window_->show();
  return {};
}

std::expected<void, std::string> MainWindow::hide() {
  if (!quick_window_) return std::unexpected("The window has no element tree");
  quick_window_->hide();
  return {};
}

std::expected<void, std::string> MainWindow::run() {
  if (auto shown = show(); !shown) return shown;
  const int code = QGuiApplication::exec();
  if (auto hidden = hide(); !hidden) return hidden;
  if (code != 0) return std::unexpected("The event loop ended with code " + std::to_string(code));
  return {};
}

WeakWindow MainWindow::as_weak() { return WeakWindow(this, std::this_thread::get_id()); }

bool MainWindow::handle_key(int qt_key, const QString& text) {
  const std::string key = key_event_text(qt_key, text.toStdString());
  const QQuickItem* focused = quick_window_ ? quick_window_->activeFocusItem() : nullptr;
  const bool in_text = focused && (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"));
  const KeyFocus focus = m_text_input_focused ? KeyFocus::search_input
                         : in_text            ? KeyFocus::text_field
                                              : KeyFocus::board;
  switch (key_action(key, focus)) {
    case KeyAction::not_accepted:
      return false;
    case KeyAction::mode_switch_up:
      invoke_mode_switch_up();
      return true;
    case KeyAction::mode_switch_down:
      invoke_mode_switch_down();
      return true;
    case KeyAction::esc_pressed:
      invoke_esc_pressed();
      return true;
    case KeyAction::home_pressed:
      emit board_scroll_requested(false);
      invoke_home_pressed();
      return true;
    case KeyAction::end_pressed:
      emit board_scroll_requested(true);
      invoke_end_pressed();
      return true;
    case KeyAction::refresh_all:
      invoke_refresh_all_clicked();
      return true;
    case KeyAction::character_pressed:
      invoke_character_pressed(key);
      return true;
  }
  return false;
}

bool MainWindow::picker_key_closes(int qt_key, const QString& text) const {
  return mw::picker_key_closes(key_event_text(qt_key, text.toStdString()));
}

void MainWindow::focus_into_dialog(QObject* scope) { focus_into(qobject_cast<QQuickItem*>(scope)); }

void MainWindow::tab_before(QObject* item, QObject* later) {
  mw::tab_before(qobject_cast<QQuickItem*>(item), qobject_cast<QQuickItem*>(later));
}

void MainWindow::step_focus_within(QObject* scope, bool forward) {
  auto* item = qobject_cast<QQuickItem*>(scope);
  if (!item || !item->window()) return;
  if (QQuickItem* next = next_focus_within(item, item->window()->activeFocusItem(), forward))
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

}  // namespace mw
