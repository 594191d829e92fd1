#pragma once
// The window's objects as singletons of the Merrowin.Window module:
// `MainWindow`, `BoardCards` and `StylePalette` in QML are the objects of the
// window whose engine asks. QML would make a fresh object of a type it can
// construct, so each is declared through a foreign wrapper whose `create`
// hands over the window's own; the window keeps it (it outlives its engine).
// UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QObject>

#include "app/window/board_cards.h"
#include "app/window/main_window.h"
#include "app/window/style_palette.h"

class QJSEngine;
class QQmlEngine;

namespace mw {

struct MainWindowSingleton {
  Q_GADGET
  QML_FOREIGN(mw::MainWindow)
  QML_NAMED_ELEMENT(MainWindow)
  QML_SINGLETON

 public:
  static MainWindow* create(QQmlEngine* engine, QJSEngine*);
};

struct BoardCardsSingleton {
  Q_GADGET
  QML_FOREIGN(mw::BoardCards)
  QML_NAMED_ELEMENT(BoardCards)
  QML_SINGLETON

 public:
  static BoardCards* create(QQmlEngine* engine, QJSEngine*);
};

struct StylePaletteSingleton {
  Q_GADGET
  QML_FOREIGN(mw::StylePalette)
  QML_NAMED_ELEMENT(StylePalette)
  QML_SINGLETON

 public:
  static StylePalette* create(QQmlEngine* engine, QJSEngine*);
};

// Qt 6.4 describes neither item model base to QML's tools; the window's
// models derive from them.
struct ItemModelForeign {
  Q_GADGET
  QML_FOREIGN(QAbstractItemModel)
  QML_ANONYMOUS
};

struct ListModelForeign {
  Q_GADGET
  QML_FOREIGN(QAbstractListModel)
  QML_ANONYMOUS
};

}  // namespace mw
