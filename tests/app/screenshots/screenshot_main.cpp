// Opens the window on a real display (Xvfb in CI) once per registered scene,
// grabs what it draws and writes it as a PNG for people to look at; it
// compares nothing. Usage: window_screenshot OUT_DIR [SCENE_FILE...]
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <map>
#include <string>

#include "app/window/event_loop.h"
#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace mw::test {
namespace {
// A function-local static is built on first use, so scenes in other source files can register
// during static initialization in whatever order the files come. The map also sorts the scenes by
// file name, which is the order main runs them in.
std::map<std::string, SceneSetup>& scenes() {
  static std::map<std::string, SceneSetup> all;
  return all;
}
}  // namespace

// The result only gives callers a value to initialize a constant with. It is true even for a file
// name already taken, where emplace keeps the first scene.
bool register_scene(const char* file, SceneSetup setup) {
  scenes().emplace(file, std::move(setup));
  return true;
}

// A missing line or tooltip is only reported on stderr; the scene goes on and its picture is still
// written.
void show_tip_of(MainWindow& window, const char* line_name) {
  QQuickItem* line = find_item(window, QString::fromLatin1(line_name));
  if (!line) {
    std::fprintf(stderr, "%s: no such line\n", line_name);
    return;
  }
  QTest::mouseMove(window.quick_window(), line->mapToScene(QPointF(20, line->height() / 2)).toPoint());
  QObject* tip = line->findChild<QObject*>(line->objectName() + QStringLiteral("-tip"));
  // A tip that was not found keeps the condition false, so that case also waits the full two
  // seconds and ends in the same message.
  if (!QTest::qWaitFor([&] { return tip && tip->property("opacity").toDouble() == 1.0; }, 2000))
    std::fprintf(stderr, "%s: its tooltip did not show\n", line_name);
  settle();
}
}  // namespace mw::test

namespace {
const bool empty_window = mw::test::register_scene("window_empty.png", [](mw::MainWindow&) {});

// Each scene gets a window of its own, so nothing one scene sets on its window reaches the next.
bool shoot(const std::string& file, const mw::test::SceneSetup& setup, const QString& out_dir) {
  auto window = mw::MainWindow::create();
  if (!window) {
    std::fprintf(stderr, "%s\n", window.error().c_str());
    return false;
  }
  (*window)->set_connection_status(2);
  if (!(*window)->show() || !QTest::qWaitForWindowExposed((*window)->quick_window())) {
    std::fprintf(stderr, "%s: the window was not shown\n", file.c_str());
    return false;
  }
  setup(**window);
  QTest::qWait(300);
  const QImage shot = (*window)->quick_window()->grabWindow();
  const QString out = out_dir + QLatin1Char('/') + QString::fromStdString(file);
  // The grab is measured in device pixels, so a display scaled by 2 would give 2400x1520 and fail
  // here, as does an empty grab.
  if (shot.size() != QSize(1200, 760) || !shot.save(out)) {
    std::fprintf(stderr, "could not grab a 1200x760 picture into %s\n", qPrintable(out));
    return false;
  }
  std::printf("wrote %s on the \"%s\" platform\n", qPrintable(out), qPrintable(QGuiApplication::platformName()));
  (*window)->quick_window()->close();
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [SCENE_FILE...]\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  mw::install_qt_event_loop();
  // The style has to be chosen before any QML that imports Qt Quick Controls is loaded, hence
  // before the first window.
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  const QString out_dir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out_dir);
  int failed = 0;
  for (const auto& [file, setup] : mw::test::scenes()) {
    // With only OUT_DIR given argc is 2 and every scene runs; otherwise a scene needs an argument
    // equal to its file name.
    bool wanted = argc == 2;
    for (int i = 2; i < argc; ++i) wanted = wanted || file == argv[i];
    if (wanted && !shoot(file, setup, out_dir)) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
