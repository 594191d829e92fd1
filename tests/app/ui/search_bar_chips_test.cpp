// The status chip bar: one chip per row, sized by its label and badge, styled
// by its row alone, reporting clicks by row index, scrolling when too wide.
#include <QGuiApplication>
#include <QWheelEvent>

#include "tests/app/shown_window.h"

namespace mw {
namespace {

class ChipBar : public test::ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    window->on_chip_toggled([this](int index) { toggled.push_back(index); });
  }
  std::vector<QQuickItem*> chips() const { return items("StatusChipItem"); }
  static QQuickItem* child(QQuickItem* chip, const char* name) {
    return test::find_item(chip, QString::fromLatin1(name));
  }
  static double label_width(QQuickItem* chip) { return child(chip, "StatusChipLabel")->implicitWidth(); }

  std::vector<int> toggled;
};

TEST_F(ChipBar, ChipsAreSizedByLabelAndBadgeAndPackedSixApart) {
  window->set_status_chips({{Argb{0xff4caf50}, 0, "Preparing", false},
                            {Argb{0xff4a7cff}, 1, "In Transit", false},
                            {Argb{0xff4a7cff}, -2, "Delivered", false},
                            {Argb{0xff4a7cff}, 12345, "", false}});
  settle();
  const auto all = chips();
  ASSERT_EQ(all.size(), 4u);
  const double widths[] = {label_width(all[0]) + 20, label_width(all[1]) + 50, label_width(all[2]) + 20, 50};
  double x = 60 + 8;
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(geometry(all[i]), QRectF(x, 700 + 5, widths[i], 26)) << i;
    x += widths[i] + 6;
  }
  // Badges only for counts above 0, 28 x 18 after the label, digits centred.
  EXPECT_EQ(child(all[0], "StatusChipCount"), nullptr);
  EXPECT_EQ(child(all[2], "StatusChipCount"), nullptr);
  QQuickItem* badge = child(all[1], "StatusChipCount");
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(geometry(badge), QRectF(geometry(all[1]).x() + 10 + label_width(all[1]) + 5, 700 + 5 + 4, 28, 18));
  EXPECT_EQ(child(all[1], "StatusChipCountText")->property("text").toString(), QStringLiteral("1"));
  QQuickItem* digits = child(all[3], "StatusChipCountText");
  EXPECT_EQ(digits->property("text").toString(), QStringLiteral("12345"));
  EXPECT_EQ(QRectF(digits->x(), 0, digits->width(), 0), QRectF(4, 0, 20, 0));
  EXPECT_EQ(child(all[3], "StatusChipCount")->width(), 28);
}

TEST_F(ChipBar, SelectedRowsAloneChooseTheLook) {
  const Argb teal{0x804a7c7f};
  window->set_status_chips({{teal, 3, "Packing", true}, {teal, 3, "Packing", false}});
  settle();
  const auto all = chips();
  ASSERT_EQ(all.size(), 2u);
  const struct {
    const char* element;
    const char* selected;
    const char* idle;
  } looks[] = {{"StatusChipItem", "#804a7c7f", "#2d3348"},
               {"StatusChipLabel", "#ffffff", "#8a92a8"},
               {"StatusChipCount", "#33ffffff", "#3a4060"},
               {"StatusChipCountText", "#ffffff", "#6a7490"}};
  for (const auto& look : looks) {
    const auto in = [&](QQuickItem* chip) {
      return QString::fromLatin1(look.element) == QLatin1String("StatusChipItem") ? chip : child(chip, look.element);
    };
    EXPECT_EQ(color_of(in(all[0])), QColor(QString::fromLatin1(look.selected))) << look.element;
    EXPECT_EQ(color_of(in(all[1])), QColor(QString::fromLatin1(look.idle))) << look.element;
  }
}

TEST_F(ChipBar, ClickReportsTheRowIndexAndChangesNothing) {
  window->set_status_chips({{Argb{0xff4caf50}, 0, "Preparing", false}, {Argb{0xff4a7cff}, 7, "Packing", false}});
  settle();
  const auto all = chips();
  const QRectF second = geometry(all[1]);
  click(geometry(all[0]).center());
  click(QPointF(second.x() + 2, second.center().y()));
  click(geometry(child(all[1], "StatusChipCount")).center());
  click(QPointF(second.right() + 20, second.center().y()));  // past the last chip
  EXPECT_EQ(toggled, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(color_of(all[1]), QColor("#2d3348"));
  EXPECT_FALSE(window->get_status_chips().at(1)->selected);

  // A rewritten row restyles its chip in place.
  window->set_status_chips({{Argb{0xff4caf50}, 0, "Preparing", false}, {Argb{0xff4a7cff}, 0, "Packing", true}});
  settle();
  EXPECT_EQ(color_of(all[1]), QColor("#4a7cff"));
  EXPECT_EQ(child(all[1], "StatusChipCount"), nullptr);
}

TEST_F(ChipBar, RowWiderThanTheBarScrollsSideways) {
  QQuickItem* viewport = item("StatusChipViewport");
  window->set_status_chips({});
  settle();
  EXPECT_TRUE(chips().empty());
  EXPECT_EQ(viewport->property("contentWidth").toDouble(), 1128);
  EXPECT_EQ(color_of(item("StatusChipBar")), QColor("#1a1e2a"));

  std::vector<StatusChip> many(30, StatusChip{Argb{0xff4a7cff}, 9, "Return Underway", false});
  window->set_status_chips(many);
  settle();
  const auto all = chips();
  ASSERT_EQ(all.size(), 30u);
  const double chip_width = all[0]->width();
  const double row_width = 8 + 30 * chip_width + 29 * 6 + 8;
  ASSERT_GT(row_width, 1128);
  EXPECT_DOUBLE_EQ(viewport->property("contentWidth").toDouble(), row_width);
  EXPECT_EQ(viewport->property("contentHeight").toDouble(), 36);
  EXPECT_TRUE(viewport->clip());
  for (QQuickItem* chip : all) EXPECT_EQ(chip->width(), chip_width);

  // Scrolled to the end, the last chip ends 8 px before the bar's right edge.
  viewport->setProperty("contentX", row_width - 1128);
  settle();
  EXPECT_DOUBLE_EQ(geometry(all.back()).right(), 60 + 1128 - 8);
  click(geometry(all.back()).center());
  EXPECT_EQ(toggled, std::vector<int>{29});

  // The vertical mouse wheel scrolls the row too, never past its ends.
  const auto turn_wheel = [&](int notches) {
    const QPointF at(600, 718);
    QWheelEvent wheel(at, root->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    wheel.setTimestamp(1000);
    QGuiApplication::sendEvent(root, &wheel);
    return viewport->property("contentX").toDouble();
  };
  EXPECT_DOUBLE_EQ(turn_wheel(1), row_width - 1128 - 60);
  EXPECT_DOUBLE_EQ(turn_wheel(-2), row_width - 1128);
  EXPECT_DOUBLE_EQ(turn_wheel(1000), 0);
}

// The arrow at an edge with chips beyond it scrolls half a bar that way and
// goes when the row's end shows. A second click of a quick pair, where the
// arrow was, turns on no chip; half a second on, a click there is the
// chip's.
TEST_F(ChipBar, AClickWhereTheArrowWentIsNoChipsForHalfASecond) {
  std::vector<StatusChip> many(10, StatusChip{Argb{0xff4a7cff}, 3, "Return Underway", false});
  many.back().label = "Unassigned";
  window->set_status_chips(many);
  settle();
  QQuickItem* viewport = item("StatusChipViewport");
  QQuickItem* after = item("StatusChipMoreAfter");
  QQuickItem* before = item("StatusChipMoreBefore");
  const double end = viewport->property("contentWidth").toDouble() - 1128;
  ASSERT_GT(end, 0);
  ASSERT_LT(end, 1128 / 2);
  EXPECT_TRUE(after->isVisible());
  EXPECT_FALSE(before->isVisible());
  EXPECT_EQ(geometry(after), QRectF(60 + 1128 - 40, 700, 40, 36));

  // The pair comes without a pause between, as a quick double click does.
  const QPointF arrow = geometry(after).center();
  click(arrow);
  EXPECT_DOUBLE_EQ(viewport->property("contentX").toDouble(), end);
  EXPECT_FALSE(after->property("more").toBool());
  click(arrow);
  settle();
  EXPECT_TRUE(before->isVisible());
  EXPECT_TRUE(toggled.empty());
  EXPECT_DOUBLE_EQ(viewport->property("contentX").toDouble(), end);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !after->isVisible(); }, 1000));
  click(arrow);
  EXPECT_EQ(toggled, std::vector<int>{9});

  // The left arrow scrolls back.
  click(geometry(before).center());
  settle();
  EXPECT_DOUBLE_EQ(viewport->property("contentX").toDouble(), 0);
}

}  // namespace
}  // namespace mw
