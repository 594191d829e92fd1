// The view-mode strip: the active tab's look and indicator follow
// `active_mode_index` and the mode hint, a hovered tab shows its label, and
// every click on a tab reports its index.
#include "tests/app/shown_window.h"

namespace mw {
namespace {

const char* const kIndicators[] = {"StatusUpdatedTabIndicator", "ShipDateTabIndicator", "RecipientTabIndicator",
                                   "ProductShippedTabIndicator"};
const char* const kLabels[] = {"StatusUpdatedTabLabel", "ShipDateTabLabel", "RecipientTabLabel",
                               "ProductShippedTabLabel"};

class ModeTabs : public test::ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    window->on_tab_clicked([this](int index) { clicked.push_back(index); });
    hover({600, 5});  // start away from the strip
  }
  QQuickItem* tab(int k) const { return item(QStringLiteral("ModeTab%1").arg(k).toLatin1().constData()); }
  QQuickItem* glyph(int k) const { return item(QStringLiteral("ModeTabGlyph%1").arg(k).toLatin1().constData()); }
  // Window position of the middle of tab k (the strip is at (0, 72)).
  static QPointF tab_centre(int k) { return {24.0, 72.0 + 4 + 44 * k + 20}; }
  int present_indicators() const {
    int n = 0;
    for (const char* name : kIndicators) n += item(name) != nullptr;
    return n;
  }
  int present_labels() const {
    int n = 0;
    for (const char* name : kLabels) n += item(name) != nullptr;
    return n;
  }
  bool background_settles_at(int k, const char* colour) const {
    return QTest::qWaitFor([&] { return color_of(tab(k)) == QColor(QString::fromLatin1(colour)); }, 2000);
  }

  std::vector<int> clicked;
};

TEST_F(ModeTabs, FirstTabIsActiveAtStart) {
  EXPECT_EQ(color_of(item("ModeTabBar")), QColor("#1a1e2a"));
  const char* const glyphs[] = {"\xE2\x97\x8F", "\xE2\x96\xB6", "\xF0\x9F\x91\xA4", "\xF0\x9F\x93\xA6"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(geometry(tab(k)), QRectF(0, 72 + 4 + 44 * k, 48, 40)) << k;
    EXPECT_EQ(glyph(k)->property("text").toString(), QString::fromUtf8(glyphs[k])) << k;
    EXPECT_DOUBLE_EQ(glyph(k)->x(), (48 - glyph(k)->width()) / 2) << k;
    EXPECT_EQ(glyph(k)->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(color_of(glyph(k)), QColor(k == 0 ? "#ffffff" : "#8a92a8")) << k;
    EXPECT_EQ(color_of(tab(k)), k == 0 ? QColor("#252a3a") : QColor(Qt::transparent)) << k;
  }
  EXPECT_EQ(geometry("StatusUpdatedTabIndicator"), QRectF(0, 76, 3, 40));
  EXPECT_EQ(color_of(item("StatusUpdatedTabIndicator")), QColor("#4a7cff"));
  EXPECT_EQ(present_indicators(), 1);
  EXPECT_EQ(present_labels(), 0);
}

TEST_F(ModeTabs, ActiveIndexOutsideTheTabsMakesNoTabActive) {
  for (int index : {-1, 4}) {
    window->set_active_mode_index(index);
    window->set_mode_hint_visible(true);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(background_settles_at(k, "#00000000")) << index << " " << k;
      EXPECT_EQ(color_of(glyph(k)), QColor("#8a92a8"));
    }
    EXPECT_EQ(present_indicators(), 0) << index;
  }
}

TEST_F(ModeTabs, ModeHintBrightensTheActiveTabOverTime) {
  window->set_active_mode_index(2);
  window->set_mode_hint_visible(true);
  // Indicator and glyphs switch at once; the backgrounds take 300 ms.
  EXPECT_NE(item("RecipientTabIndicator"), nullptr);
  EXPECT_EQ(present_indicators(), 1);
  EXPECT_EQ(color_of(glyph(2)), QColor("#ffffff"));
  EXPECT_EQ(color_of(glyph(0)), QColor("#8a92a8"));
  EXPECT_NE(color_of(tab(2)), QColor("#3a5a9f"));
  EXPECT_TRUE(background_settles_at(2, "#3a5a9f"));
  EXPECT_TRUE(background_settles_at(0, "#00000000"));
  window->set_mode_hint_visible(false);
  EXPECT_TRUE(background_settles_at(2, "#252a3a"));
}

TEST_F(ModeTabs, EveryTabClickReportsItsIndexAndGapsNothing) {
  for (int k : {0, 3, 1, 0}) click(tab_centre(k));
  click({24, 72 + 2});          // above the first tab
  click({24, 72 + 46});         // between tabs 0 and 1
  click({24, 72 + 176 + 100});  // below the last tab
  EXPECT_EQ(clicked, (std::vector<int>{0, 3, 1, 0}));
  // The strip itself changes nothing until the window writes the index.
  EXPECT_EQ(present_indicators(), 1);
  EXPECT_NE(item("StatusUpdatedTabIndicator"), nullptr);
}

TEST_F(ModeTabs, HoveredTabShowsItsLabelBesideTheStrip) {
  const char* const texts[] = {"Status Updated", "Ship Date", "Recipient", "Product Shipped"};
  const double widths[] = {110, 90, 90, 120};
  for (int k = 0; k < 4; ++k) {
    hover(tab_centre(k));
    ASSERT_TRUE(wait_presence(kLabels[k], true)) << k;
    EXPECT_EQ(present_labels(), 1);
    QQuickItem* label = item(kLabels[k]);
    EXPECT_EQ(geometry(label), QRectF(52, 72 + 14 + 44 * k, widths[k], 24));
    EXPECT_EQ(color_of(label), QColor("#2d3348"));
    QQuickItem* text = label->childItems().value(0);
    EXPECT_EQ(text->property("text").toString(), QString::fromLatin1(texts[k]));
    EXPECT_LE(text->implicitWidth(), widths[k]);
  }
  // The active tab keeps its background under the pointer and shows both.
  hover(tab_centre(0));
  ASSERT_TRUE(wait_presence(kLabels[0], true));
  EXPECT_NE(item(kIndicators[0]), nullptr);
  EXPECT_EQ(color_of(tab(0)), QColor("#252a3a"));
  // The label box lies outside its tab: moving onto it ends the hover.
  hover({60, 72 + 14 + 12});
  EXPECT_TRUE(wait_presence(kLabels[0], false));
  // Neither label in the gap between two tabs.
  hover(tab_centre(1));
  ASSERT_TRUE(wait_presence(kLabels[1], true));
  hover({24, 72 + 46});
  EXPECT_TRUE(wait_presence(kLabels[1], false));
  EXPECT_EQ(present_labels(), 0);
}

}  // namespace
}  // namespace mw
