// Checks what qmllint lets through with unqualified access off: every QML
// file is compiled in the window's own engine (offscreen), where a handler of
// a signal the object lacks, a binding of a property it lacks or an unknown
// type is an error and any warning the engine gives counts as one; every
// `MainWindow.<name>` and `WindowState.<name>` in the files must be a member
// of that singleton (a property, signal or function of its meta-object, the
// window's own state as its engine made it); and every `<handle>.<name>`,
// where the file declares the handle as a property of a component's type
// (`required property CardTileBase tile`), must be a member of an object of
// that type made in the same engine. That catches a misspelt callback,
// assignment or call in a handler's body, where the compiler never looks and
// qmllint stops at the first assignment. A singleton held under another name
// is a fault (`const window = MainWindow`, `let s; s = WindowState`, a
// singleton passed to a function, a member named in a string:
// `WindowState["x"]`), and so is each use through that name that is no
// member: the files name the singletons directly.
//
// usage: qml_check [--module DIR] FILE...
// A file below DIR (the window's module, ui/) is compiled as the program
// loads it, from qrc:/Merrowin/; any other file (a test's planted faults)
// from its path. Every fault is printed as "<file>:<line>: <message>"; the
// exit status is 1 when there is one.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cstdio>

#include "app/window/main_window.h"

namespace {

QStringList g_warnings;

void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtDebugMsg || type == QtInfoMsg) return;
  g_warnings.push_back(message);
}

QSet<QString> members_of(const QMetaObject& meta) {
  QSet<QString> names;
  for (int i = 0; i < meta.methodCount(); ++i) names.insert(QString::fromLatin1(meta.method(i).name()));
  for (int i = 0; i < meta.propertyCount(); ++i) names.insert(QString::fromLatin1(meta.property(i).name()));
  return names;
}

// The members of the QML type `type` (a component of the window's module or
// a Qt Quick type), read from an object of it made in `engine`: a
// component's QML-declared members are on its object's meta-object only. The
// object is made without its required properties and dropped at once; what
// the engine says meanwhile is no fault of the file being checked. Empty when
// no object of the type can be made (an uncreatable Qt type, whose handles
// go unchecked); an unknown type already fails the file's compilation.
QSet<QString> members_of_type(QQmlEngine& engine, const QString& type) {
  QQmlComponent component(&engine);
  component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Window\n"
                                   "import Merrowin\nimport Merrowin.Window\n%1 {}\n")
                        .arg(type)
                        .toUtf8(),
                    QUrl(QStringLiteral("qrc:/qml_check/member_probe.qml")));
  const qsizetype said = g_warnings.size();
  QSet<QString> names;
  if (QObject* object = component.beginCreate(engine.rootContext())) {
    names = members_of(*object->metaObject());
    component.completeCreate();
    delete object;
  }
  g_warnings.resize(said);
  if (!names.isEmpty()) names.insert(QStringLiteral("toString"));
  return names;
}

// The text without its line comments, lines kept in place; a "//" inside a
// string ends the line early, which only skips the rest of that line.
QString without_comments(const QString& text) {
  static const QRegularExpression comment(QStringLiteral("//[^\n]*"));
  return QString(text).remove(comment);
}

struct Handle {
  QString type;
  QString name;
};

// The properties `code` declares of a component's or a Qt Quick type
// (`required property CardTileBase tile`, `property Popup menu_popup`), not
// of a value type (`int`, `var`, `list<…>`).
QList<Handle> handles_in(const QString& code) {
  static const QRegularExpression handle(
      QStringLiteral("\\bproperty\\s+([A-Z][A-Za-z0-9_]*)\\s+([A-Za-z_][A-Za-z0-9_]*)"));
  QList<Handle> handles;
  for (auto match = handle.globalMatch(code); match.hasNext();) {
    const auto found = match.next();
    handles.push_back({found.captured(1), found.captured(2)});
  }
  return handles;
}

// The type of the file's root object: the first `Name {` after the imports.
QString root_type(const QString& code) {
  static const QRegularExpression root(QStringLiteral("^\\s*([A-Z][A-Za-z0-9_]*)\\s*\\{"),
                                       QRegularExpression::MultilineOption);
  return root.match(code).captured(1);
}

int line_at(const QString& code, qsizetype offset) {
  return static_cast<int>(code.left(offset).count(QLatin1Char('\n'))) + 1;
}

void fail(const QString& where, int line, const QString& message, int& faults) {
  std::fprintf(stdout, "%s:%d: %s\n", qPrintable(where), line, qPrintable(message));
  ++faults;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QStringList args = app.arguments().mid(1);
  QString module_dir;
  if (args.size() >= 2 && args[0] == QStringLiteral("--module")) {
    module_dir = QDir(args[1]).absolutePath() + QLatin1Char('/');
    args = args.mid(2);
  }
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: qml_check [--module DIR] FILE...\n");
    return 2;
  }

  int faults = 0;
  qInstallMessageHandler(collect);
  // The window as the program makes it; when it cannot be made (a fault in
  // a file it uses), that is told and each file is still compiled, in an
  // engine of its own that finds the module where the window's does.
  auto window = mw::MainWindow::create();
  for (const QString& warning : g_warnings) fail(QStringLiteral("the window"), 0, warning, faults);
  if (!window) fail(QStringLiteral("the window"), 0, QString::fromStdString(window.error()), faults);
  QQmlEngine own_engine;
  own_engine.addImportPath(QStringLiteral("qrc:/"));
  QQmlEngine* engine = window ? qmlEngine((*window)->quick_window()) : &own_engine;
  // The members of each singleton the files name; the window's own state is
  // read from the object its engine made (its QML-declared members are on
  // that object's meta-object only).
  QMap<QString, QSet<QString>> members;
  members.insert(QStringLiteral("MainWindow"), members_of(mw::MainWindow::staticMetaObject));
  if (window) {
    QQuickWindow* root = (*window)->quick_window();
    QQmlExpression state(qmlContext(root), root, QStringLiteral("WindowState"));
    if (QObject* object = state.evaluate().value<QObject*>())
      members.insert(QStringLiteral("WindowState"), members_of(*object->metaObject()));
    else
      fail(QStringLiteral("the window"), 0, QStringLiteral("WindowState cannot be read"), faults);
  }
  static const QRegularExpression member_use(QStringLiteral("\\b(MainWindow|WindowState)\\.([A-Za-z_][A-Za-z0-9_]*)"));
  const QString singletons = QStringLiteral("(MainWindow|WindowState|BoardCards|StylePalette|Theme)");
  // A name given a singleton, where it is declared or later (`const w =
  // MainWindow`, `w = MainWindow`), or a property that holds one: `property
  // var w: MainWindow`. Not `==`, `=>` or a member read (`MainWindow.x`).
  static const QRegularExpression alias(
      QStringLiteral("(?:\\bproperty\\s+[\\w<>.]+\\s+(\\w+)\\s*:|\\b(\\w+)\\s*=(?![=>]))\\s*") + singletons +
      QStringLiteral("\\b(?!\\s*[.\\[])"));
  // A singleton handed to a function (`f(a, MainWindow)`); the function's
  // name is told when its argument list holds no call.
  static const QRegularExpression argument(QStringLiteral("(?:\\b(\\w+)\\s*\\((?:[^()]*,)?|,)\\s*") + singletons +
                                           QStringLiteral("\\s*(?=[,)])"));
  // A member named in a string: `WindowState["x"]`.
  static const QRegularExpression by_string(QStringLiteral("\\b") + singletons + QStringLiteral("\\s*\\[([^\\]]*)\\]"));
  QMap<QString, QSet<QString>> type_members;

  // Every file's code by its type's name, so a file is checked with the
  // handles its root type declares too (`CardTile` with `CardTileBase`'s).
  QMap<QString, QString> code_of;
  for (const QString& arg : args) {
    QFile file(QFileInfo(arg).absoluteFilePath());
    if (file.open(QIODevice::ReadOnly))
      code_of.insert(QFileInfo(arg).completeBaseName(), without_comments(QString::fromUtf8(file.readAll())));
  }

  for (const QString& arg : args) {
    const QString path = QFileInfo(arg).absoluteFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      fail(path, 0, QStringLiteral("cannot be read"), faults);
      continue;
    }
    const QString text = QString::fromUtf8(file.readAll());

    const QUrl url = !module_dir.isEmpty() && path.startsWith(module_dir)
                         ? QUrl(QStringLiteral("qrc:/Merrowin/") + path.mid(module_dir.size()))
                         : QUrl::fromLocalFile(path);
    g_warnings.clear();
    QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
    for (const QQmlError& error : component.errors()) fail(path, error.line(), error.description(), faults);
    for (const QString& warning : g_warnings) fail(path, 0, warning, faults);

    const QString code = without_comments(text);
    const auto check = [&](const QString& singleton, const QString& name, const QString& as, qsizetype at) {
      const auto known = members.constFind(singleton);
      if (known == members.constEnd() || known->contains(name)) return;
      fail(path, line_at(code, at), QStringLiteral("%1 has no member \"%2\"%3").arg(singleton, name, as), faults);
    };
    for (auto match = member_use.globalMatch(code); match.hasNext();) {
      const auto found = match.next();
      check(found.captured(1), found.captured(2), QString(), found.capturedStart());
    }
    for (auto match = argument.globalMatch(code); match.hasNext();) {
      const auto found = match.next();
      const QString to = found.captured(1).isEmpty() ? QString() : QStringLiteral(" to \"%1\"").arg(found.captured(1));
      fail(path, line_at(code, found.capturedStart(2)),
           QStringLiteral("%1 passed%2; name %1 where it is used").arg(found.captured(2), to), faults);
    }
    for (auto match = by_string.globalMatch(code); match.hasNext();) {
      const auto found = match.next();
      fail(path, line_at(code, found.capturedStart()),
           QStringLiteral("%1[%2] names a member in a string; name it as %1.<name>")
               .arg(found.captured(1), found.captured(2).trimmed()),
           faults);
    }
    // Each handle's uses in the file, `tile.x` and `menu.tile.x` alike; an
    // attached property (`tile.Window`) is no member.
    QList<Handle> handles = handles_in(code);
    QString base = root_type(code);
    for (int depth = 0; depth < 8 && code_of.contains(base); ++depth) {
      handles += handles_in(code_of.value(base));
      base = root_type(code_of.value(base));
    }
    for (const Handle& held : handles) {
      auto known = type_members.constFind(held.type);
      if (known == type_members.constEnd()) known = type_members.insert(held.type, members_of_type(*engine, held.type));
      // One of the checked files' own types that cannot be made would leave
      // its handles unchecked without a word.
      if (known->isEmpty()) {
        if (code_of.contains(held.type))
          fail(path, 0, QStringLiteral("no %1 can be made to read its members").arg(held.type), faults);
        continue;
      }
      const QRegularExpression use(
          QStringLiteral("(?<![\\w$])%1\\??\\.([a-z_][A-Za-z0-9_]*)").arg(QRegularExpression::escape(held.name)));
      for (auto through = use.globalMatch(code); through.hasNext();) {
        const auto call = through.next();
        if (known->contains(call.captured(1))) continue;
        fail(path, line_at(code, call.capturedStart()),
             QStringLiteral("%1 (%2) has no member \"%3\"").arg(held.name, held.type, call.captured(1)), faults);
      }
    }
    for (auto match = alias.globalMatch(code); match.hasNext();) {
      const auto found = match.next();
      const QString name = found.captured(1).isEmpty() ? found.captured(2) : found.captured(1);
      const QString singleton = found.captured(3);
      fail(path, line_at(code, found.capturedStart()),
           QStringLiteral("%1 held as \"%2\"; name %1 directly").arg(singleton, name), faults);
      const QRegularExpression use(QStringLiteral("(?<![\\w.])%1\\.([A-Za-z_][A-Za-z0-9_]*)").arg(name));
      for (auto through = use.globalMatch(code, found.capturedEnd()); through.hasNext();) {
        const auto call = through.next();
        check(singleton, call.captured(1), QStringLiteral(" (called as \"%1.%2\")").arg(name, call.captured(1)),
              call.capturedStart());
      }
    }
  }
  qInstallMessageHandler(nullptr);
  std::fprintf(stdout, "%lld files, %d faults\n", static_cast<long long>(args.size()), faults);
  return faults ? 1 : 0;
}
