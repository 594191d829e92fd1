// The unit state dialog: its rows for each kind of unit, what each click
// raises, the unassign box and the hover looks.
#include "tests/app/ui/unit_dialogs_fixture.h"

namespace mw {
namespace {

using test::UnitDialogTest;

// The columns are the two inputs, then the rows they should produce. "Delivered" follows assigned
// alone, while the unassign row needs both flags: offering it for an unassigned unit, {false,
// true}, shows neither row.
TEST_F(UnitDialogTest, RowsFollowWhetherTheUnitIsAssignedAndUnassignIsOffered) {
  const struct {
    bool assigned, offer;
    bool delivered, unassign;
  } cases[] = {
      {false, false, false, false}, {false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
  for (const auto& c : cases) {
    open_state_modal("SN-1", "Processing", c.assigned, c.offer);
    const std::string label = std::to_string(c.assigned) + std::to_string(c.offer);
    // The box is 380 high unless both options need more; then it grows.
    const QRectF box = geometry("UnitStateDialog");
    // The corner is the same in all four cases, so a taller box grows downwards.
    EXPECT_EQ(box.topLeft(), QPointF(400, 190)) << label;
    EXPECT_EQ(box.width(), 400) << label;
    if (c.unassign) {
      EXPECT_GT(box.height(), 380) << label;
    } else {
      EXPECT_EQ(box.height(), 380) << label;
    }
    EXPECT_EQ(text_of("title-text"), QStringLiteral("Change state: SN-1")) << label;
    EXPECT_EQ(text_of("current-state-text"), QStringLiteral("Current: Processing")) << label;
    EXPECT_EQ(item("delivered-button") != nullptr, c.delivered) << label;
    EXPECT_EQ(item("unassign-row") != nullptr, c.unassign) << label;
    // The rows above "Cancel" close up, and "Cancel" always ends 20 above
    // the box's bottom edge.
    const QRectF cancel = in("UnitStateDialog", "cancel-button");
    const QRectF available = in("UnitStateDialog", "available-button");
    // The unassign row is 28 high with a gap of 12 above and below, so it puts 52 between the two
    // buttons instead of 12.
    EXPECT_EQ(cancel.top() - available.bottom(), c.unassign ? 12 + 28 + 12 : 12) << label;
    EXPECT_EQ(cancel.bottom(), box.height() - 20) << label;
    if (!c.unassign) {
      // In the 380 high box, 380 - 20 - 36 puts the top of "Cancel" at 324, and side margins of 20
      // leave 400 - 40 = 360 of width.
      EXPECT_EQ(cancel, QRectF(20, 324, 360, 36)) << label;
    }
    if (c.delivered) {
      EXPECT_EQ(in("UnitStateDialog", "delivered-button").bottom() + 12,
                in("UnitStateDialog", "returned-button").top());
    }
    window->set_state_modal_visible(false);
    settle();
  }
  // Without options, the free height opens under the current-state line.
  open_state_modal("SN-1", "", false, false);
  // The positions add up from here: the line ends at 156, a gap of 12 starts "Returned" at 168,
  // and each 40 high button plus 12 leads to 220, 272 and then 324, where "Cancel" begins.
  EXPECT_EQ(in("UnitStateDialog", "separator"), QRectF(20, 155, 360, 1));
  EXPECT_EQ(in("UnitStateDialog", "returned-button"), QRectF(20, 168, 360, 40));
  EXPECT_EQ(in("UnitStateDialog", "processing-button"), QRectF(20, 220, 360, 40));
  EXPECT_EQ(in("UnitStateDialog", "available-button"), QRectF(20, 272, 360, 40));
  EXPECT_EQ(text_of("current-state-text"), QStringLiteral("Current: "));
  EXPECT_EQ(in("UnitStateDialog", "close-box"), QRectF(400 - 44, 20, 24, 24));
}

TEST_F(UnitDialogTest, StateButtonsCloseThenRaiseAndTheOtherPathsOnlyClose) {
  const struct {
    const char* click;   // nullptr: the backdrop
    const char* raised;  // nullptr: nothing
    bool closes;
  } cases[] = {
      {"returned-touch", "state SN-7 Returned", true},
      {"processing-touch", "state SN-7 Processing", true},
      {"available-touch", "state SN-7 Available", true},
      {"delivered-touch", "state SN-7 Delivered", true},
      {"close-touch", nullptr, true},
      {"cancel-touch", nullptr, true},
      {nullptr, nullptr, true},
      {"title-text", nullptr, false},
      {"current-state-text", nullptr, false},
      {"unassign-label", nullptr, false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, as the whole list is compared below: a click may raise one entry at
    // most.
    raised.clear();
    // Both flags are set so that "Delivered" and the unassign label are there to be clicked. The
    // last three cases leave the dialog open, so after the first of them this call runs on one
    // still showing.
    open_state_modal("SN-7", "Available", true, true);
    // The point for the backdrop lies outside the box, which starts at (400, 190).
    click_item_or(c.click, QPointF(100, 100));
    const char* what = c.click ? c.click : "backdrop";
    EXPECT_EQ(raised, c.raised ? std::vector<std::string>{c.raised} : std::vector<std::string>{}) << what;
    EXPECT_EQ(window->get_state_modal_visible(), !c.closes) << what;
    EXPECT_EQ(item("UnitStateModal") != nullptr, !c.closes) << what;
  }
}

TEST_F(UnitDialogTest, TheUnassignTickTravelsWithEveryStateAndStartsClearedEachTime) {
  open_state_modal("SN-2", "Delivered", true, true);
  EXPECT_EQ(item("unassign-mark"), nullptr);
  EXPECT_EQ(color_of(item("unassign-box")).alpha(), 0);
  // In a row 28 high, the 18 high box is centred at (28 - 18) / 2 = 5, and the label starts 8
  // after it.
  EXPECT_EQ(in("unassign-row", "unassign-box"), QRectF(0, 5, 18, 18));
  EXPECT_EQ(in("unassign-row", "unassign-label").x(), 26);
  click_item("unassign-touch");
  ASSERT_NE(item("unassign-mark"), nullptr);
  EXPECT_EQ(text_of("unassign-mark"), QString::fromUtf8("\u2022"));
  EXPECT_EQ(color_of(item("unassign-box")), QColor("#4a7cff"));
  click_item("unassign-touch");
  EXPECT_EQ(item("unassign-mark"), nullptr);
  click_item("unassign-touch");

  // The tick outlives its row.
  window->set_state_modal_offer_unassign(false);
  settle();
  EXPECT_EQ(item("unassign-row"), nullptr);
  click_item("processing-touch");
  // The raised text still ends in "unassign", so the choice can't be kept in the row itself, which
  // is gone by now.
  EXPECT_EQ(raised, std::vector<std::string>{"state SN-2 Processing unassign"});

  // Ticked, cancelled, opened again: cleared.
  open_state_modal("SN-2", "Delivered", true, true);
  click_item("unassign-touch");
  click_item("cancel-touch");
  open_state_modal("SN-2", "Delivered", true, true);
  EXPECT_EQ(item("unassign-mark"), nullptr);
  click_item("delivered-touch");
  EXPECT_EQ(raised.back(), "state SN-2 Delivered");
}

TEST_F(UnitDialogTest, ButtonsLightUpOnlyUnderThePointer) {
  const struct {
    const char* touch;
    const char* element;
    const char* property;
    const char* idle;
    const char* hovered;
  } cases[] = {
      {"returned-touch", "returned-button", "color", "#2d1535", "#5a2a6a"},
      {"processing-touch", "processing-button", "color", "#153040", "#2a5a6a"},
      {"available-touch", "available-button", "color", "#153015", "#2d6b2d"},
      {"delivered-touch", "delivered-button", "color", "#153a15", "#1a7a1a"},
      {"cancel-touch", "cancel-button", "color", "#00000000", "#2d3348"},
      {"close-touch", "close-glyph", "color", "#8a92a8", "#e0e4f0"},
  };
  // Assigned without the offer: "Delivered" is there to hover, and the unassign row, which has no
  // case here, is not.
  open_state_modal("SN-3", "Returned", true, false);
  for (const auto& c : cases) {
    QQuickItem* element = item(c.element);
    ASSERT_NE(element, nullptr) << c.element;
    // Both sides are compared as #AARRGGBB, so "#2d1535" becomes "#ff2d1535" and the clear idle
    // "Cancel" differs from opaque black.
    auto colour = [&] { return color_of(element, c.property).name(QColor::HexArgb); };
    auto argb = [](const char* hex) { return QColor(hex).name(QColor::HexArgb); };
    EXPECT_EQ(colour(), argb(c.idle)) << c.element;
    QQuickItem* touch = item(c.touch);
    hover(touch->mapToScene(QPointF(touch->width() / 2, touch->height() / 2)));
    // The colour is read afresh until it matches or a second has passed, so the change needn't be
    // immediate.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == argb(c.hovered); }, 1000)) << c.element;
    hover(QPointF(20, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour() == argb(c.idle); }, 1000)) << c.element;
  }
}

}  // namespace
}  // namespace mw
