// The program's entry: builds the window and runs the event loop on the main
// thread, which becomes the UI thread.
#include <QGuiApplication>
#include <QQuickStyle>
#include <cstdlib>

#include "app/bridge/start_bridge.h"
#include "app/config.h"
#include "app/signals.h"
#include "app/timing.h"
#include "app/ui_thread.h"
#include "app/window/main_window.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Merrowin"));
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  mw::quit_on_termination_signals();

  // Creating the window registers the Inter faces and loads the QML.
  mw::StepTimer timer;
  auto window = mw::MainWindow::create();
  if (!window) {
    mw::logf("[startup] {}", window.error());
    mw::flush_log();
    std::_Exit(1);
  }
  timer.log("window create");

  const std::optional<mw::AppConfig> config = mw::AppConfig::load();
  timer.log("config load + discord guild");

  // The debug bridge, with or without a configuration; until start-up has a
  // live client to share a database with, the bridge opens its own.
  if (auto bridge = mw::start_bridge(**window, config); !bridge) {
    mw::logf("[startup] {}", bridge.error());
    mw::flush_log();
    std::_Exit(1);
  }

  const auto ran = (*window)->run();
  if (!ran) mw::logf("[startup] {}", ran.error());
  const int code = ran ? 0 : 1;
  // Worker threads are detached and never joined: end the process here so
  // none of them meets a static destructor. Queued edits stay in the database.
  mw::mark_event_loop_ended();
  mw::flush_log();
  std::_Exit(code);
}
