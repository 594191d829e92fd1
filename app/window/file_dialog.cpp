/*
 * Shows a QML file dialog over the main window and reports the outcome through one of two
 * callbacks. The dialog is created in two stages so that its properties are set before it
 * completes. A helper object parented to it then hears accept or reject and schedules the dialog's
 * deletion. A dialog counts as open while it is a named direct child of the window, so a new
 * request is refused until that deletion has happened.
 */
#include "app/window/file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include "app/window/main_window.h"
#include "platform/log.h"

namespace mw {
namespace {

// Must equal the dialog's objectName, by which the check for an open dialog finds it.
const QString kDialogName = QStringLiteral("OpenFileDialog");

// Hears the dialog's answer once, then lets the dialog (and itself) go.
class DialogAnswer : public QObject {
  Q_OBJECT
 public:
  // Being the dialog's child, it is destroyed with the dialog, so `dialog_` stays valid whenever a
  // slot runs.
  DialogAnswer(QObject* dialog, std::function<void(const std::filesystem::path&)> chosen,
               std::function<void()> cancelled)
      : QObject(dialog), dialog_(dialog), chosen_(std::move(chosen)), cancelled_(std::move(cancelled)) {}

 public slots:
  void accepted() {
    const QString file = dialog_->property("selectedFile").toUrl().toLocalFile();
    // Deferred because this runs inside the dialog's own signal, and the callbacks used below
    // belong to an object that goes with the dialog.
    dialog_->deleteLater();
    // A URL that is not a local file also gives an empty path, and so counts as cancelled.
    if (file.isEmpty()) {
      if (cancelled_) cancelled_();
      return;
    }
    // Called without a test, so callers must supply `chosen`; `cancelled` may be empty.
    chosen_(std::filesystem::path(file.toStdString()));
  }
  void rejected() {
    dialog_->deleteLater();
    if (cancelled_) cancelled_();
  }

 private:
  QObject* dialog_;
  std::function<void(const std::filesystem::path&)> chosen_;
  std::function<void()> cancelled_;
};

// The user's pictures folder where there is one, else the home folder: the
// program's working folder means nothing to the user.
QUrl start_folder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return QUrl::fromLocalFile(pictures);
  return QUrl::fromLocalFile(QDir::homePath());
}

// Extensions png and jpg under the name Images give "Images (*.png *.jpg)".
QString name_filter(const OpenFileRequest& request) {
  QStringList patterns;
  for (const std::string& extension : request.extensions)
    patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  return QStringLiteral("%1 (%2)").arg(QString::fromStdString(request.filter_name), patterns.join(QLatin1Char(' ')));
}

}  // namespace

bool open_file_dialog(MainWindow& window, const OpenFileRequest& request,
                      std::function<void(const std::filesystem::path&)> chosen, std::function<void()> cancelled) {
  QQuickWindow* parent = window.quick_window();
  QQmlEngine* engine = parent ? qmlEngine(parent) : nullptr;
  if (!engine) return false;
  if (parent->findChild<QObject*>(kDialogName, Qt::FindDirectChildrenOnly)) return false;

  QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Merrowin/dialogs/OpenFileDialog.qml")));
  QObject* dialog = component.beginCreate(engine->rootContext());
  if (!dialog) {
    logf("[file-dialog] Could not make the dialog: {}", component.errorString().toStdString());
    return false;
  }
  // Makes the dialog findable as an open one and ties its life to the window's.
  dialog->setParent(parent);
  dialog->setProperty("parentWindow", QVariant::fromValue(static_cast<QWindow*>(parent)));
  dialog->setProperty("title", QString::fromStdString(request.title));
  dialog->setProperty("nameFilters", QStringList{name_filter(request)});
  dialog->setProperty("currentFolder", start_folder());
  component.completeCreate();

  auto* answer = new DialogAnswer(dialog, std::move(chosen), std::move(cancelled));
  // Connected by signal name, since the dialog is known here only as a QObject, and before it
  // opens so that no answer is missed.
  QObject::connect(dialog, SIGNAL(accepted()), answer, SLOT(accepted()));
  QObject::connect(dialog, SIGNAL(rejected()), answer, SLOT(rejected()));
  QMetaObject::invokeMethod(dialog, "open");
  return true;
}

}  // namespace mw

#include "file_dialog.moc"
