// The style palette: the colour scheme read from the palette's lightness,
// the selected-text colour that follows it, and the text colour that reads
// on a fill.
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QSignalSpy>

#include "app/window/style_palette.h"

namespace mw {
namespace {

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
  EXPECT_EQ(selection_text_color_for(ColorScheme::none), QColor("#ffffff"));
}

TEST(StylePalette, FollowsTheApplicationPalette) {
  QGuiApplication::setPalette(palette_with_window(QColor("#efefef")));
  StylePalette style;
  EXPECT_EQ(style.selection_text_color(), QColor("#ffffff"));
  QSignalSpy changed(&style, &StylePalette::changed);
  QGuiApplication::setPalette(palette_with_window(QColor("#101010")));
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(style.color_scheme(), static_cast<int>(ColorScheme::dark));
  EXPECT_EQ(style.selection_text_color(), QColor("#000000"));
}

TEST(StylePalette, ContrastRatioFollowsWcagLuminance) {
  EXPECT_NEAR(contrast_ratio(QColor("#000000"), QColor("#ffffff")), 21, 1e-9);
  EXPECT_DOUBLE_EQ(contrast_ratio(QColor("#4caf50"), QColor("#4caf50")), 1);
  EXPECT_DOUBLE_EQ(contrast_ratio(QColor("#ffffff"), QColor("#4caf50")),
                   contrast_ratio(QColor("#4caf50"), QColor("#ffffff")));
  // The sidebar's light-blue initial on a green circle.
  EXPECT_NEAR(contrast_ratio(QColor("#7ea8ff"), QColor("#4caf50")), 1.18, 0.01);
  // Channels at the linear part of the sRGB curve.
  EXPECT_NEAR(relative_luminance(QColor(10, 10, 10)), 10 / 255.0 / 12.92, 1e-9);
}

// The sidebar's choice for its initial: its own blue, white, or the panel's
// dark colour, whichever first reads at 4.5:1 on the circle.
TEST(StylePalette, LegibleTextIsTheFirstCandidateThatReads) {
  const QColor blue("#7ea8ff"), white("#ffffff"), dark("#242838");
  const struct {
    const char* circle;
    QColor expected;
  } cases[] = {
      {"#1a1e2a", blue},   // dark enough for the blue
      {"#3a4060", white},  // the blue reaches 4.29 only
      {"#4caf50", dark},   // green: blue 1.18, white 2.78
      {"#ffff00", dark},   // yellow: only the dark colour reads
      {"#777777", white},  // none reaches 4.5: the best of them
  };
  StylePalette style;
  for (const auto& c : cases) {
    const QColor circle(c.circle);
    EXPECT_EQ(style.legible_text_color(circle, blue, white, dark), c.expected) << c.circle;
  }
  EXPECT_FALSE(legible_on(QColor("#4caf50"), {}).isValid());
}

}  // namespace
}  // namespace mw
