// The Purpose popup: opened under the pill, one row per option, a choice
// saves it for the recipient shown, any other click only closes it and
// leaves the Purpose edit marked as under way.
#include "tests/app/ui/sidebar_fixture.h"

namespace mw::test {
namespace {

class SidebarPurpose : public SidebarTest {
 protected:
  void open_popup() {
    click_on("sidebar-purpose-pill");
    ASSERT_TRUE(wait_presence("PurposePopup", true));
  }
  std::vector<QQuickItem*> rows() const { return items("PurposeOptionItem"); }
  // The popup is gone once its closing has been processed.
  bool popup_gone() const { return wait_presence("PurposePopup", false); }
};

TEST_F(SidebarPurpose, PillOpensTheOptionsBelowItInModelOrder) {
  open_popup();
  EXPECT_TRUE(window->get_editing_purpose());
  const QRectF pill = geometry("sidebar-purpose-pill");
  EXPECT_EQ(geometry("PurposePopup"), QRectF(pill.topLeft() + QPointF(0, 28), QSizeF(160, 92)));
  EXPECT_EQ(color_of(item("PurposePopup")), QColor("#2d3348"));
  const std::vector<QQuickItem*> found = rows();
  ASSERT_EQ(found.size(), 3u);
  const char* texts[] = {"Beta tester", "Clinical trial", "Staff"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(QRectF(found[i]->mapToItem(item("PurposePopup"), QPointF(0, 0)), found[i]->size()),
              QRectF(4, 4 + 28.0 * i, 152, 28));
    EXPECT_EQ(found[i]->property("modelData").toString(), QString::fromUtf8(texts[i]));
    EXPECT_EQ(color_of(found[i]), QColor(Qt::transparent));
  }
  // Opening it again leaves one popup.
  click_on("sidebar-purpose-pill");
  EXPECT_TRUE(QTest::qWaitFor([&] { return items("PurposePopup").size() == 1; }, 2000));
  EXPECT_TRUE(raised.empty());
}

TEST_F(SidebarPurpose, ChoosingAnOptionSavesItClosesThePopupAndEndsTheEdit) {
  // The current Purpose is saved again like any other choice.
  for (const char* option : {"Staff", "Clinical trial"}) {
    SCOPED_TRACE(option);
    raised.clear();
    open_popup();
    QQuickItem* row = nullptr;
    for (QQuickItem* found : rows()) {
      if (found->property("modelData").toString() == QString::fromUtf8(option)) row = found;
    }
    ASSERT_NE(row, nullptr);
    // Anywhere on the row, also right of its text.
    QTest::mouseClick(root, Qt::LeftButton, {}, row->mapToScene(QPointF(140, 14)).toPoint());
    settle();
    EXPECT_EQ(raised, (std::vector<std::string>{std::string("sidebar_save_purpose Ada Quill|") + option}));
    EXPECT_FALSE(window->get_editing_purpose());
    EXPECT_TRUE(popup_gone());
  }
}

TEST_F(SidebarPurpose, AClickElsewhereClosesWithoutSavingAndEscapeThenOnlyEndsTheEdit) {
  open_popup();
  focus_panel();
  EXPECT_TRUE(popup_gone());
  EXPECT_TRUE(window->get_editing_purpose());
  EXPECT_TRUE(raised.empty());

  key(Qt::Key_Escape);
  EXPECT_FALSE(window->get_editing_purpose());
  EXPECT_TRUE(raised.empty());
  key(Qt::Key_Escape);
  EXPECT_EQ(raised, (std::vector<std::string>{"breadcrumb_back"}));
}

TEST_F(SidebarPurpose, RowUnderThePointerIsHighlightedAndNoOptionsGiveAnEmptyPopup) {
  open_popup();
  QQuickItem* row = rows().at(1);
  hover(row->mapToScene(QPointF(70, 14)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(row) == QColor("#3a4060"); }, 1000));
  EXPECT_EQ(color_of(rows().at(0)), QColor(Qt::transparent));
  click({100, 300});
  ASSERT_TRUE(popup_gone());

  window->set_purpose_options({});
  settle();
  open_popup();
  EXPECT_EQ(geometry("PurposePopup").size(), QSizeF(160, 8));
  EXPECT_TRUE(rows().empty());
}

// While open the popup holds the keys, so typing does not filter the board
// behind it; Escape closes it, ends the edit and leaves the sidebar open
// with the keys.
TEST_F(SidebarPurpose, TheOpenPopupHoldsTheKeysAndEscapeClosesIt) {
  std::vector<std::string> board_keys;
  window->on_mode_switch_down([&] { board_keys.push_back("mode down"); });
  open_popup();
  for (const Qt::Key pressed : {Qt::Key_X, Qt::Key_Y, Qt::Key_Down}) key(pressed);
  EXPECT_TRUE(board_keys.empty());
  EXPECT_NE(item("PurposePopup"), nullptr);
  EXPECT_TRUE(window->get_editing_purpose());

  key(Qt::Key_Escape);
  EXPECT_TRUE(popup_gone());
  EXPECT_FALSE(window->get_editing_purpose());
  EXPECT_TRUE(board_keys.empty());
  EXPECT_TRUE(raised.empty());  // no typed letter, no window Escape
  EXPECT_EQ(active_focus_name(), QStringLiteral("sidebar-focus-scope"));
  // The sidebar's own Escape comes next.
  key(Qt::Key_Escape);
  EXPECT_EQ(raised, (std::vector<std::string>{"breadcrumb_back"}));
}

// The popup opens with the current Purpose marked (its ring); Up and Down
// move the mark round the options and Return chooses the marked one.
TEST_F(SidebarPurpose, TheKeysMoveAMarkFromTheCurrentPurposeAndReturnChoosesIt) {
  open_popup();
  const auto marked = [&] {
    std::string out;
    for (QQuickItem* row : rows())
      if (marked_by_keys(row)) out += (out.empty() ? "" : ",") + row->property("modelData").toString().toStdString();
    return out;
  };
  EXPECT_EQ(marked(), "Clinical trial");
  expect_after_each({{Qt::Key_Down, "Staff"}, {Qt::Key_Down, "Beta tester"}, {Qt::Key_Up, "Staff"}}, marked);
  EXPECT_TRUE(raised.empty());
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"sidebar_save_purpose Ada Quill|Staff"});
  EXPECT_TRUE(popup_gone());
  EXPECT_FALSE(window->get_editing_purpose());

  // With no current Purpose nothing is marked; Down marks the first option.
  window->set_sidebar_purpose("");
  raised.clear();
  open_popup();
  EXPECT_EQ(marked(), "");
  key(Qt::Key_Down);
  EXPECT_EQ(marked(), "Beta tester");
}

}  // namespace
}  // namespace mw::test
