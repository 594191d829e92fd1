#pragma once
// The UI's one global: the platform's colour scheme and the colour of
// selected text that every text input uses. Qt 6.4 reports no colour scheme,
// so the scheme is read from the application palette's lightness and read
// again whenever the palette changes. Owned by the MainWindow; UI thread.

#include <QColor>
#include <QObject>
#include <QPalette>

namespace mw {

enum class ColorScheme { none, dark, light };

// Dark when the palette's window colour is darker than mid-grey.
ColorScheme color_scheme_of(const QPalette& palette);

// Black on a dark scheme, white on a light one or when none is reported.
QColor selection_text_color_for(ColorScheme scheme);

class StylePalette : public QObject {
  Q_OBJECT
  // 0 none, 1 dark, 2 light.
  Q_PROPERTY(int color_scheme READ color_scheme NOTIFY changed)
  Q_PROPERTY(QColor selection_text_color READ selection_text_color NOTIFY changed)

 public:
  explicit StylePalette(QObject* parent = nullptr);
  int color_scheme() const { return static_cast<int>(scheme_); }
  QColor selection_text_color() const { return selection_text_color_for(scheme_); }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void read_scheme();
  ColorScheme scheme_ = ColorScheme::none;
};

}  // namespace mw
