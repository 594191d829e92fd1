// The floor the program's first frame is measured against: a Qt Quick
// window of the program's size with nothing in it. It prints "first frame"
// when its first frame has been drawn and runs until it is ended, so the
// whole-process measure (whole_process.py) can read its time and its peak
// memory in the same run as the program's.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQmlApplicationEngine engine;
  engine.loadData("import QtQuick\nWindow { width: 1200; height: 760; visible: true; color: \"#f5f6f8\" }\n");
  if (engine.rootObjects().isEmpty()) return 1;
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
  if (!window) return 1;
  bool seen = false;
  QObject::connect(window, &QQuickWindow::frameSwapped, window, [&seen] {
    if (seen) return;
    seen = true;
    std::puts("first frame");
    std::fflush(stdout);
  });
  return QGuiApplication::exec();
}
