/*
 * Loads the embedded Inter faces and sets the application's default font at 13 pixels.
 */
#include "app/window/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include "platform/log.h"

namespace mw {

int register_inter_fonts() {
  int loaded = 0;
  for (const char* face : {"Regular", "Medium", "SemiBold", "Bold"}) {
    const QString path = QStringLiteral(":/fonts/Inter-%1.otf").arg(QLatin1String(face));
    // A failed load gives -1; it is logged and skipped, so the result runs from 0 to 4 and Inter
    // is set as the font regardless.
    if (QFontDatabase::addApplicationFont(path) >= 0) {
      ++loaded;
    } else {
      logf("[startup] Failed to load font {}", path.toStdString());
    }
  }
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(13);
  QGuiApplication::setFont(font);
  return loaded;
}

}  // namespace mw
