// The serial entry: "+" opens it with the search text and the keyboard
// focus, Enter asks for the unit as typed and marks a creation under way,
// Escape closes it; "+" is inert while a unit is being created.
#include "tests/app/ui/product_detail_fixture.h"

namespace mw {
namespace {

using test::detail_unit;
using test::find_item;
using test::ProductDetailTest;

TEST_F(ProductDetailTest, PlusOpensTheEntryWithTheSearchTextFocusedAfterTheRows) {
  show_product({detail_unit("SN-1"), detail_unit("SN-2"), detail_unit("SN-3")});
  click_item("unit-search-input");
  type("AB12");
  click_item("add-unit-touch");
  ASSERT_NE(item("SerialEntry"), nullptr);
  EXPECT_EQ(text_of("serial-input"), "AB12");
  EXPECT_EQ(text_of("unit-search-input"), "AB12");
  EXPECT_TRUE(item("serial-input")->hasActiveFocus());
  EXPECT_EQ(item("SerialEntryPlaceholder"), nullptr);
  EXPECT_EQ(in_panel("SerialEntry"), QRectF(12, in_panel("unit-list-area").y() + 4 + 44 * 3, 296, 36));
  EXPECT_EQ(panel()->property("serial_focus_request").toInt(), 1);

  // "+" again refills the entry with the search text.
  type("-9");
  click_item("add-unit-touch");
  EXPECT_EQ(text_of("serial-input"), "AB12");
  EXPECT_TRUE(item("serial-input")->hasActiveFocus());
}

TEST_F(ProductDetailTest, EnterRaisesTheSerialAsTypedWhileCreatingThenClosesTheEntry) {
  show_product();
  window->on_product_create_unit_with_serial([this](const std::string& id, const std::string& serial) {
    raised.push_back("create " + id + " [" + serial + "]" + (window->get_detail_creating_unit() ? " creating" : ""));
    window->set_detail_units({detail_unit("SN-1")});
    window->set_detail_creating_unit(false);
  });
  const struct {
    const char* typed;
    const char* expected;
  } cases[] = {{" SN 7 ", "create P1 [ SN 7 ] creating"}, {"", "create P1 [] creating"}};
  for (const auto& c : cases) {
    raised.clear();
    click_item("add-unit-touch");
    EXPECT_NE(item("SerialEntryPlaceholder"), nullptr);  // the search is empty
    type(c.typed);
    key(Qt::Key_Return);
    EXPECT_EQ(raised, std::vector<std::string>{c.expected});
    EXPECT_EQ(item("SerialEntry"), nullptr);
    EXPECT_FALSE(panel()->property("creating_unit").toBool());
    // The entry that had the keys is gone: they go back to the board.
    EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));
  }
  EXPECT_EQ(items("DetailUnitRow").size(), 1u);
}

TEST_F(ProductDetailTest, WhileCreatingThePlusIsDimAndInert) {
  show_product();
  window->on_product_create_unit_with_serial([](const std::string&, const std::string&) {});  // never finishes
  click_item("add-unit-touch");
  type("SN-5");
  key(Qt::Key_Enter);
  EXPECT_TRUE(window->get_detail_creating_unit());
  EXPECT_EQ(item("add-unit-fade")->opacity(), 0.4);
  EXPECT_EQ(color_of(item("add-unit-button")), QColor("#3a5299"));
  EXPECT_EQ(item("add-unit-touch")->cursor().shape(), Qt::ArrowCursor);
  click_item("add-unit-touch");
  EXPECT_EQ(item("SerialEntry"), nullptr);
  EXPECT_EQ(text_of("NoUnitsNotice"), "No units created yet. Use + to add the first unit.");
  // The image square and the archive button still answer.
  click_item("image-box-touch");
  click_item("archive-button");
  EXPECT_EQ(raised, (std::vector<std::string>{"set_image P1", "archive P1"}));

  window->set_detail_creating_unit(false);
  settle();
  EXPECT_EQ(item("add-unit-fade")->opacity(), 1);
  EXPECT_EQ(item("add-unit-touch")->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ProductDetailTest, EscapeClosesTheEntryWithoutRaisingAndTheNoticeComesBack) {
  show_product();
  EXPECT_NE(item("NoUnitsNotice"), nullptr);
  click_item("add-unit-touch");
  EXPECT_EQ(item("NoUnitsNotice"), nullptr);
  EXPECT_EQ(in_panel("SerialEntry").y(), in_panel("unit-list-area").y() + 4);
  type("typed");
  std::vector<std::string> escapes;
  window->on_esc_pressed([&] { escapes.push_back("esc"); });
  key(Qt::Key_Escape);
  EXPECT_EQ(item("SerialEntry"), nullptr);
  EXPECT_TRUE(escapes.empty());  // consumed by the entry
  key(Qt::Key_Escape);           // the window's keys work again at once
  EXPECT_EQ(escapes.size(), 1u);
  EXPECT_NE(item("NoUnitsNotice"), nullptr);
  EXPECT_EQ(panel()->property("new_serial").toString(), "typed");
  EXPECT_TRUE(raised.empty());

  click_item("add-unit-touch");
  EXPECT_EQ(text_of("serial-input"), "");
  EXPECT_EQ(panel()->property("serial_focus_request").toInt(), 2);
}

}  // namespace
}  // namespace mw
