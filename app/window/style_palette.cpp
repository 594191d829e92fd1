/*
 * Derives a dark or light scheme from the application palette and picks text colours that contrast
 * with a fill. StylePalette reads the scheme when constructed and again on a palette change event,
 * emitting changed only if the result differs. Separately, legible_text_color hands its candidates
 * to legible_on, which measures them in turn through contrast_ratio and relative_luminance.
 */
#include "app/window/style_palette.h"

#include <QEvent>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace mw {

ColorScheme color_scheme_of(const QPalette& palette) {
  // Lightness runs from 0 to 255, so grey 127 counts as dark and 128 as light.
  return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

QColor selection_text_color_for(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

double relative_luminance(const QColor& color) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = relative_luminance(a);
  const double lb = relative_luminance(b);
  // Larger over smaller makes the argument order irrelevant: black and white give 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor legible_on(const QColor& background, std::span<const QColor> candidates, double min_ratio) {
  QColor best;
  double best_ratio = 0;
  for (const QColor& candidate : candidates) {
    const double ratio = contrast_ratio(candidate, background);
    if (ratio >= min_ratio) return candidate;
    // The strict comparison keeps the earlier candidate on a tie.
    if (ratio > best_ratio) {
      best = candidate;
      best_ratio = ratio;
    }
  }
  return best;
}

QColor StylePalette::legible_text_color(const QColor& background, const QColor& preferred, const QColor& light,
                                        const QColor& dark) const {
  const QColor candidates[] = {preferred, light, dark};
  return legible_on(background, candidates);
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
  // Stored before the signal, since handlers read the new value through the getters.
  scheme_ = scheme;
  emit changed();
}

}  // namespace mw
