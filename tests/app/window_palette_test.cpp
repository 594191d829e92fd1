// The style palette: the colour scheme read from the palette's lightness and
// the selected-text colour that follows it.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QSignalSpy>

#include "app/window/style_palette.h"

namespace mw {
namespace {

// Sets the Window role alone, so tests that differ only in this colour show that the scheme
// follows it.
QPalette palette_with_window(QColor color) {
  QPalette palette;
  palette.setColor(QPalette::Window, color);
  return palette;
}

TEST(StylePalette, SchemeComesFromTheWindowColoursLightness) {
  EXPECT_EQ(color_scheme_of(palette_with_window(QColor("#202020"))), ColorScheme::dark);
  EXPECT_EQ(color_scheme_of(palette_with_window(QColor("#efefef"))), ColorScheme::light);
  EXPECT_EQ(selection_text_color_for(ColorScheme::dark), QColor("#000000"));
  EXPECT_EQ(selection_text_color_for(ColorScheme::light), QColor("#ffffff"));
  // With no known scheme the selected text is white, as for a light one.
  EXPECT_EQ(selection_text_color_for(ColorScheme::none), QColor("#ffffff"));
}

TEST(StylePalette, FollowsTheApplicationPalette) {
  // The light palette is set before the StylePalette is built, so it starts light and the dark one
  // below is a real change of scheme.
  QGuiApplication::setPalette(palette_with_window(QColor("#efefef")));
  StylePalette style;
  EXPECT_EQ(style.selection_text_color(), QColor("#ffffff"));
  QSignalSpy changed(&style, &StylePalette::changed);
  QGuiApplication::setPalette(palette_with_window(QColor("#101010")));
  // Runs pending events, so that a palette change delivered through the event queue has arrived
  // before the signal is counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(style.color_scheme(), static_cast<int>(ColorScheme::dark));
  EXPECT_EQ(style.selection_text_color(), QColor("#000000"));
}

}  // namespace
}  // namespace mw
