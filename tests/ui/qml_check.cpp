// Checks what qmllint lets through with unqualified access off: every QML
// file is compiled in the window's own engine (offscreen), where a handler of
// a signal the object lacks, a binding of a property it lacks or an unknown
// type is an error and any warning the engine gives counts as one; and every
// `MainWindow.<name>` and `WindowState.<name>` in the files must be a member
// of that singleton (a property, signal or function of its meta-object, the
// window's own state as its engine made it), which catches a misspelt
// callback or assignment in a handler's body, where the compiler never
// looks. A singleton held under another name (`const window = MainWindow`)
// is a fault, and so is each use through that name that is no member: the
// files name the singletons directly.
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

// The text without its line comments, lines kept in place; a "//" inside a
// string ends the line early, which only skips the rest of that line.
QString without_comments(const QString& text) {
  static const QRegularExpression comment(QStringLiteral("//[^\n]*"));
  return QString(text).remove(comment);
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
  // `const w = MainWindow`, or a property that holds one: `property var w: MainWindow`.
  static const QRegularExpression alias(
      QStringLiteral("(?:\\b(?:const|let|var)\\s+(\\w+)\\s*=|\\bproperty\\s+[\\w<>.]+\\s+(\\w+)\\s*:)\\s*"
                     "(MainWindow|WindowState|BoardCards|StylePalette|Theme)\\b(?!\\s*\\.)"));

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
