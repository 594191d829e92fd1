#pragma once
// The UI's one global: the platform's colour scheme and the colour of
// selected text that every text input uses. Qt 6.4 reports no colour scheme,
// so the scheme is read from the application palette's lightness and read
// again whenever the palette changes. QML reaches it as the singleton
// `StylePalette`. Owned by the MainWindow; UI thread.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <span>

namespace mw {

enum class ColorScheme { none, dark, light };

// Dark when the palette's window colour is darker than mid-grey.
ColorScheme color_scheme_of(const QPalette& palette);

// Black on a dark scheme, white on a light one or when none is reported.
QColor selection_text_color_for(ColorScheme scheme);

// Relative luminance of a colour as WCAG 2 defines it (sRGB channels made
// linear), from 0 for black to 1 for white. Alpha is ignored.
double relative_luminance(const QColor& color);

// WCAG 2 contrast ratio of two colours, from 1 (the same) to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// The first of `candidates`, in the caller's order of preference, whose
// contrast on `background` is at least `min_ratio` (4.5 is WCAG's AA for
// normal text); when none is, the one with the highest contrast. An empty
// list gives an invalid colour.
QColor legible_on(const QColor& background, std::span<const QColor> candidates, double min_ratio = 4.5);

class StylePalette : public QObject {
  Q_OBJECT
  // 0 none, 1 dark, 2 light.
  Q_PROPERTY(int color_scheme READ color_scheme NOTIFY changed)
  Q_PROPERTY(QColor selection_text_color READ selection_text_color NOTIFY changed)

 public:
  explicit StylePalette(QObject* parent = nullptr);
  int color_scheme() const { return static_cast<int>(scheme_); }
  QColor selection_text_color() const { return selection_text_color_for(scheme_); }
  // For text drawn on a fill that varies with data: `preferred` when it
  // reads on `background`, else `light`, else `dark` (see legible_on).
  Q_INVOKABLE QColor legible_text_color(const QColor& background, const QColor& preferred, const QColor& light,
                                        const QColor& dark) const;

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void read_scheme();
  ColorScheme scheme_ = ColorScheme::none;
};

}  // namespace mw
