#include "app/window/style_palette.h"

#include <QEvent>
#include <QGuiApplication>

namespace mw {

ColorScheme color_scheme_of(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

QColor selection_text_color_for(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

StylePalette::StylePalette(QObject* parent) : QObject(parent) {
  read_scheme();
  if (qApp) qApp->installEventFilter(this);
}

bool StylePalette::eventFilter(QObject* watched, QEvent* event) {
  if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) read_scheme();
  return QObject::eventFilter(watched, event);
}

void StylePalette::read_scheme() {
  const ColorScheme scheme = qApp ? color_scheme_of(QGuiApplication::palette()) : ColorScheme::none;
  if (scheme == scheme_) return;
  scheme_ = scheme;
  emit changed();
}

}  // namespace mw
