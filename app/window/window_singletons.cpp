/*
 * Gives QML the existing objects of the window that belongs to the asking engine, each marked as
 * owned by C++ before it is returned.
 */
#include "app/window/window_singletons.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace mw {
namespace {

// QML must never delete what the window owns.
template <typename T>
T* kept_by_window(T* object) {
  // Null, as when no window is found for the engine, passes through unmarked.
  if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}

}  // namespace

MainWindow* MainWindowSingleton::create(QQmlEngine* engine, QJSEngine*) {
  return kept_by_window(MainWindow::of_engine(engine));
}

BoardCards* BoardCardsSingleton::create(QQmlEngine* engine, QJSEngine*) {
  const MainWindow* window = MainWindow::of_engine(engine);
  return kept_by_window(window ? window->board_cards() : nullptr);
}

StylePalette* StylePaletteSingleton::create(QQmlEngine* engine, QJSEngine*) {
  const MainWindow* window = MainWindow::of_engine(engine);
  return kept_by_window(window ? window->style_palette() : nullptr);
}

}  // namespace mw
