// The program's entry: builds the window and runs the event loop on the main
// thread, which becomes the UI thread.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QUrl>
#include <cstdlib>

#include "app/fonts.h"
#include "app/signals.h"
#include "app/ui_thread.h"
#include "platform/log.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Merrowin"));
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  mw::quit_on_termination_signals();
  mw::register_inter_fonts();

  QQmlApplicationEngine engine;
  engine.load(QUrl(QStringLiteral("qrc:/Merrowin/Main.qml")));
  if (engine.rootObjects().isEmpty()) {
    mw::log_line("[startup] The main window could not be created");
    mw::flush_log();
    std::_Exit(1);
  }

  const int code = app.exec();
  // Worker threads are detached and never joined: end the process here so
  // none of them meets a static destructor. Queued edits stay in the database.
  mw::mark_event_loop_ended();
  mw::flush_log();
  std::_Exit(code);
}
