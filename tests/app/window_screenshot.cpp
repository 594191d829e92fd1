// Opens the empty window on a real display (Xvfb in CI), grabs what it
// draws and writes it as a PNG for people to look at; it compares nothing.
// Usage: window_screenshot OUT.png
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

#include "app/window/main_window.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  auto window = mw::MainWindow::create();
  if (!window) {
    std::fprintf(stderr, "%s\n", window.error().c_str());
    return 1;
  }
  (*window)->set_connection_status(2);
  if (!(*window)->show() || !QTest::qWaitForWindowExposed((*window)->quick_window())) {
    std::fprintf(stderr, "the window was not shown\n");
    return 1;
  }
  QTest::qWait(200);
  const QImage shot = (*window)->quick_window()->grabWindow();
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(QFileInfo(out).absolutePath());
  if (shot.size() != QSize(1200, 760) || !shot.save(out)) {
    std::fprintf(stderr, "could not grab a 1200x760 picture into %s\n", argv[1]);
    return 1;
  }
  std::printf("wrote %s on the \"%s\" platform\n", argv[1], qPrintable(QGuiApplication::platformName()));
  return 0;
}
