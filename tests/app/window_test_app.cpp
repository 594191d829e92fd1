// The main of the window tests: GoogleTest inside a QGuiApplication with the
// Basic style, as the program runs.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QQuickStyle>

#include "app/window/event_loop.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  mw::install_qt_event_loop();
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
