// The product lookup from the keyboard alone: Down from the search into the
// rows, Up and Down between the rows a key can choose, Return choosing the
// marked row as its click would, and a tab order whose every stop shows.
#include "tests/app/ui/lookup_fixture.h"

namespace mw::test {
namespace {

class LookupKeys : public LookupDialogTest {
 protected:
  std::string focused_name() const {
    return root->activeFocusItem() ? root->activeFocusItem()->objectName().toStdString() : std::string();
  }
  // The marks drawn on the list's entries (the current one, while the list
  // has the keys).
  std::vector<QQuickItem*> marks() const { return shown("lookup-current-mark"); }
  // What the marked entry shows: its unit's serial, its product's name or
  // "Create New Unit".
  std::string marked() const {
    const std::vector<QQuickItem*> drawn = marks();
    if (drawn.size() != 1) return std::to_string(drawn.size()) + " marks";
    QQuickItem* entry = drawn[0]->parentItem();
    for (const char* name : {"LookupUnitSerial", "LookupProductName"})
      if (QQuickItem* text = find_item(entry, QString::fromLatin1(name)))
        return text->property("text").toString().toStdString();
    return holds_text(entry, "Create New Unit") ? "Create New Unit" : "?";
  }
};

TEST_F(LookupKeys, DownUpAndReturnChooseProductsAndUnits) {
  open();
  ASSERT_EQ(focused_name(), "lookup-search-input");
  EXPECT_TRUE(marks().empty());

  const struct {
    const char* name;
    std::vector<Qt::Key> keys;  // from the search box of a fresh opening
    const char* marked;         // "" while the search has the keys
    const char* expanded;
    const char* raised;  // "" for nothing
  } cases[] = {
      {"Down comes in at the first row", {Qt::Key_Down}, "Aurel Headset", "", ""},
      {"Return opens a product", {Qt::Key_Down, Qt::Key_Return}, "Aurel Headset", "p-headset", ""},
      {"and closes it again", {Qt::Key_Down, Qt::Key_Return, Qt::Key_Return}, "Aurel Headset", "", ""},
      {"Down passes the closed products' units by", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Dock Charger", "", ""},
      {"Down stops at the last row", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, "Dock Charger", "", ""},
      {"Up from the first row goes back to the search", {Qt::Key_Down, Qt::Key_Up}, "", "", ""},
      {"Down skips the section label to the unit",
       {Qt::Key_Down, Qt::Key_Return, Qt::Key_Down},
       "HS-001",
       "p-headset",
       ""},
      {"Return on an available unit assigns it",
       {Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
       "HS-002",
       "p-headset",
       "unit_selected HS-002|p-headset|card-1"},
      {"Up goes back over the label to the product",
       {Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up},
       "Aurel Headset",
       "p-headset",
       ""},
      {"Right and Return add the product without a serial",
       {Qt::Key_Down, Qt::Key_Right, Qt::Key_Return},
       "Aurel Headset",
       "",
       "product_selected 2|p-headset|Aurel Headset|"},
      {"Left goes back from the plus to the row",
       {Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return},
       "Aurel Headset",
       "p-headset",
       ""},
      {"the expanded product ends with Create New Unit",
       {Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
       "Create New Unit",
       "p-headset",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window->set_lookup_expanded_product_id("");
    window->focus_lookup_search();
    settle();
    raised.clear();
    for (Qt::Key pressed : c.keys) key(pressed);
    EXPECT_EQ(window->get_lookup_expanded_product_id(), c.expanded);
    EXPECT_EQ(raised, *c.raised ? std::vector<std::string>{c.raised} : std::vector<std::string>{});
    if (*c.marked) {
      EXPECT_EQ(marked(), c.marked);
    } else {
      EXPECT_EQ(focused_name(), "lookup-search-input");
      EXPECT_TRUE(marks().empty());
    }
    EXPECT_TRUE(window->get_lookup_modal_open());
  }
}

TEST_F(LookupKeys, AHeldUnitAsksFirstAndCreateNewUnitTakesTheSerial) {
  window->set_lookup_expanded_product_id("p-headset");
  open();
  // The mark rings the whole product row, or with Right the row's "+" only.
  key(Qt::Key_Down);
  ASSERT_EQ(marks().size(), 1u);
  QQuickItem* current = list()->property("currentItem").value<QQuickItem*>();
  EXPECT_EQ(geometry(marks()[0]), geometry(current));
  key(Qt::Key_Right);
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(geometry(marks()[0]), geometry(find_item(current, "LookupProductAddAction")).adjusted(-3, -3, 3, 3));
  key(Qt::Key_Up);
  window->focus_lookup_search();
  settle();

  for (Qt::Key pressed : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) key(pressed);
  ASSERT_EQ(marked(), "HS-104");
  key(Qt::Key_Return);
  EXPECT_TRUE(window->get_lookup_move_prompt_open());
  EXPECT_EQ(dialog_value("lookup_move_serial").toString(), QStringLiteral("HS-104"));
  // The question waits on "Keep Here": a second Return moves nothing.
  EXPECT_EQ(focused_name(), "KeepHereButton-focus");
  key(Qt::Key_Return);
  EXPECT_FALSE(window->get_lookup_move_prompt_open());
  EXPECT_TRUE(raised.empty());
  EXPECT_EQ(focused_name(), "lookup-search-input");
  // "Move it" is the stop before it.
  for (Qt::Key pressed : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) key(pressed);
  shift_tab();
  EXPECT_EQ(focused_name(), "MoveItButton-focus");
  key(Qt::Key_Return);
  EXPECT_EQ(raised, (std::vector<std::string>{"force_reassign HS-104|p-headset|card-1"}));
  EXPECT_FALSE(window->get_lookup_move_prompt_open());
  raised.clear();

  // "Create New Unit" opens the field with the caret, and the serial typed
  // goes there rather than into the search.
  window->focus_lookup_search();
  settle();
  for (int i = 0; i < 5; ++i) key(Qt::Key_Down);
  ASSERT_EQ(marked(), "Create New Unit");
  key(Qt::Key_Return);
  EXPECT_EQ(focused_name(), "NewSerialInput");
  EXPECT_TRUE(marks().empty());
  type("SN-NEW-1");
  EXPECT_EQ(window->get_lookup_search_text(), "");
  key(Qt::Key_Return);
  EXPECT_EQ(raised, (std::vector<std::string>{"create_unit p-headset|SN-NEW-1"}));
  // The caret goes back to the search with the field.
  EXPECT_EQ(focused_name(), "lookup-search-input");
}

TEST_F(LookupKeys, EveryTabStopShowsAndTheOrderGoesRound) {
  open();
  const char* const stops[] = {"lookup-row-keys", "CreateNewProductFocus", "lookup-search-input", "lookup-row-keys"};
  for (const char* stop : stops) {
    SCOPED_TRACE(stop);
    key(Qt::Key_Tab);
    // The list shows its stop by the mark on one row, the button by its ring,
    // the search by its caret.
    EXPECT_EQ(focused_name(), stop);
    EXPECT_EQ(marks().size(), std::string_view(stop) == "lookup-row-keys" ? 1u : 0u);
    if (std::string_view(stop) == "CreateNewProductFocus") {
      EXPECT_EQ(border_of(item(stop)), QColor("#4a7cff"));
    }
  }
  // Shift+Tab goes back the same way.
  shift_tab();
  EXPECT_EQ(focused_name(), "lookup-search-input");
  shift_tab();
  EXPECT_EQ(focused_name(), "CreateNewProductFocus");
  key(Qt::Key_Return);
  EXPECT_TRUE(window->get_lookup_create_product_open());
}

// The serial field under the expanded product has two stops, its input and
// its "OK", between the rows and "Create New Product", as on screen, both
// ways; the ring shows on "OK", Return there sends the serial and Escape
// closes only the field. A long name puts "OK" past the list's right edge:
// the list scrolls it into view as it takes the keys, and back to the input.
TEST_F(LookupKeys, TheSerialFieldsInputAndOkAreStopsInTheirPlaceOnScreen) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[1].name = std::string(66, 'W');
  window->set_lookup_expanded_product_id("p-charger");
  open(rows);
  // (on the part the list shows, clear of the edges' arrows: the content is
  // wider than the list)
  const auto open_field = [&] {
    QQuickItem* create = item("CreateNewUnitArea");
    ASSERT_NE(create, nullptr);
    const QRectF seen = geometry(create).intersected(geometry(list()));
    ASSERT_FALSE(seen.isEmpty());
    click(QPointF(seen.left() + 60, seen.center().y()));
    settle();
  };
  open_field();
  ASSERT_EQ(focused_name(), "NewSerialInput");
  type("CH-77");
  const char* const order[] = {"NewSerialInput",      "NewSerialOkFocus", "CreateNewProductFocus",
                               "lookup-search-input", "lookup-row-keys",  "NewSerialInput"};
  for (int i = 1; i < 6; ++i) {
    key(Qt::Key_Tab);
    EXPECT_EQ(focused_name(), order[i]);
    if (std::string_view(order[i]) == "NewSerialOkFocus") {
      EXPECT_TRUE(ring_lit(item("NewSerialOkFocus")));
      EXPECT_TRUE(geometry(list()).contains(geometry("NewSerialOkFocus")));
    }
    if (std::string_view(order[i]) == "NewSerialInput") {
      EXPECT_EQ(list()->property("contentX").toDouble(), 0);
    }
  }
  for (int i = 4; i >= 0; --i) {
    shift_tab();
    EXPECT_EQ(focused_name(), order[i]);
  }
  // Nothing typed on the way went into the search, and the field stays.
  EXPECT_EQ(window->get_lookup_search_text(), "");
  EXPECT_EQ(window->get_lookup_new_unit_serial(), "CH-77");

  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), "NewSerialOkFocus");
  key(Qt::Key_Escape);
  EXPECT_EQ(item("NewSerialField"), nullptr);
  EXPECT_TRUE(window->get_lookup_modal_open());
  EXPECT_TRUE(raised.empty());

  open_field();
  type("CH-78");
  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), "NewSerialOkFocus");
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"create_unit p-charger|CH-78"});
  EXPECT_EQ(item("NewSerialField"), nullptr);
  EXPECT_EQ(focused_name(), "lookup-search-input");
}

// The field takes the caret as the user opens it, not each time the list
// makes it again: walked away from with the keys and back, it leaves them on
// the rows, so Up goes on up the list.
TEST_F(LookupKeys, ASerialFieldMadeAgainLeavesTheKeysOnTheRows) {
  std::vector<LookupUnit> units;
  for (int u = 0; u < 3; ++u) units.push_back(lookup_unit("p-0", "U-" + std::to_string(u), "Available", true));
  std::vector<LookupProduct> many{lookup_product("p-0", "Product 0", units)};
  for (int i = 1; i < 40; ++i) many.push_back(lookup_product("p-" + std::to_string(i), "Product " + std::to_string(i)));
  window->set_lookup_expanded_product_id("p-0");
  open(many);
  click_on("CreateNewUnitArea");
  ASSERT_EQ(focused_name(), "NewSerialInput");
  type("U-9");
  shift_tab();
  ASSERT_EQ(focused_name(), "lookup-row-keys");
  for (int i = 0; i < 35; ++i) key(Qt::Key_Down);
  ASSERT_EQ(item("NewSerialField"), nullptr);  // out of sight, so not made
  for (int i = 0; i < 35; ++i) key(Qt::Key_Up);
  ASSERT_NE(item("NewSerialField"), nullptr);
  EXPECT_EQ(focused_name(), "lookup-row-keys");
  EXPECT_EQ(marked(), "Product 0");
  EXPECT_EQ(item("NewSerialInput")->property("text").toString(), "U-9");
}

// The move bar sits above the rows, so its buttons come between the search
// and the rows in the tab order, both ways.
TEST_F(LookupKeys, TheMoveBarsButtonsComeInTheirPlaceOnScreen) {
  open();
  window->set_lookup_expanded_product_id("p-headset");
  settle();
  for (Qt::Key pressed : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) key(pressed);
  ASSERT_EQ(marked(), "HS-104");
  key(Qt::Key_Return);
  ASSERT_EQ(focused_name(), "KeepHereButton-focus");
  const char* const order[] = {"lookup-search-input", "MoveItButton-focus", "KeepHereButton-focus", "lookup-row-keys",
                               "CreateNewProductFocus"};
  shift_tab();
  EXPECT_EQ(focused_name(), order[1]);
  shift_tab();
  EXPECT_EQ(focused_name(), order[0]);
  for (int i = 1; i < 5; ++i) {
    key(Qt::Key_Tab);
    EXPECT_EQ(focused_name(), order[i]);
  }
  for (int i = 3; i >= 0; --i) {
    shift_tab();
    EXPECT_EQ(focused_name(), order[i]);
  }
}

// In a list longer than the view, the keys never go off screen: Tab from
// the rows scrolls to "Create New Product", whose ring shows whole inside
// the list's clip.
TEST_F(LookupKeys, TabFromALongListScrollsToCreateNewProductAndItsRingShowsWhole) {
  std::vector<LookupProduct> many;
  for (int i = 0; i < 17; ++i)
    many.push_back(lookup_product("p-" + std::to_string(i), "Product " + std::to_string(100 + i)));
  open(many);
  for (int i = 0; i < 16; ++i) key(Qt::Key_Down);
  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), "CreateNewProductFocus");
  QQuickItem* ring = item("CreateNewProductFocus");
  EXPECT_EQ(border_of(ring), QColor("#4a7cff"));
  const QRectF view = geometry(list());
  const QRectF drawn = geometry(ring);
  EXPECT_TRUE(view.contains(drawn)) << "ring at " << drawn.y() << "+" << drawn.height() << " x " << drawn.x()
                                    << ", view " << view.y() << "+" << view.height() << " x " << view.x();
  key(Qt::Key_Return);
  EXPECT_TRUE(window->get_lookup_create_product_open());
}

// Shift+Tab from "Create New Product", which scrolled the list to its end,
// back into the rows: the list scrolls back to the marked row, and to its
// "+" when Right marked that in content scrolled sideways since.
TEST_F(LookupKeys, ShiftTabBackIntoTheRowsScrollsToWhatIsMarked) {
  std::vector<LookupProduct> many;
  for (int i = 0; i < 17; ++i)
    many.push_back(lookup_product("p-" + std::to_string(i), "Product " + std::to_string(100 + i)));
  many[3].name = std::string(65, 'W');
  open(many);
  // A row's ring spans the whole content, wider than the list: it shows
  // when it lies within the list's height.
  const auto in_view = [&](QQuickItem* found) {
    const QRectF view = geometry(list());
    const QRectF drawn = geometry(found);
    const bool inside = drawn.width() > view.width() ? view.top() <= drawn.top() && drawn.bottom() <= view.bottom()
                                                     : view.contains(drawn);
    EXPECT_TRUE(inside) << drawn.x() << "+" << drawn.width() << " x " << drawn.y() << "+" << drawn.height() << " in "
                        << view.x() << "+" << view.width() << " x " << view.y() << "+" << view.height();
    return inside;
  };
  key(Qt::Key_Tab);
  ASSERT_EQ(marked(), "Product 100");
  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), "CreateNewProductFocus");
  ASSERT_FALSE(geometry(list()).intersects(geometry(entry_of(shown_with_text("LookupProductName", "Product 100")))));
  shift_tab();
  ASSERT_EQ(focused_name(), "lookup-row-keys");
  ASSERT_EQ(marked(), "Product 100");
  in_view(marks()[0]);

  key(Qt::Key_Right);
  ASSERT_EQ(marks().size(), 1u);
  in_view(marks()[0]);
  key(Qt::Key_Tab);
  list()->setProperty("contentX", 0);  // as a wheel would, while the keys are elsewhere
  settle();
  shift_tab();
  ASSERT_EQ(focused_name(), "lookup-row-keys");
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_EQ(marks()[0]->width(), 30);  // the "+" still, not the row
  in_view(marks()[0]);
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"product_selected 2|p-0|Product 100|"});
}

// A 65-character name makes the content wider than the list and pushes every
// row's "+" past its right edge: that edge fades under an arrow, which
// scrolls the rest into view; the other edge shows one once scrolled. A "+"
// the keys ring is scrolled into view.
TEST_F(LookupKeys, ALongNameShowsAnArrowAtTheEdgeWithMoreAndARingedPlusComesIntoView) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[1].name = "Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND CASES";
  ASSERT_EQ(rows[1].name.size(), 65u);
  open(rows);
  QQuickItem* after = item("lookup-more-after");
  QQuickItem* before = item("lookup-more-before");
  ASSERT_NE(after, nullptr);
  ASSERT_NE(before, nullptr);
  ASSERT_GT(list()->property("contentWidth").toDouble(), 432);
  EXPECT_TRUE(after->isVisible());
  EXPECT_FALSE(before->isVisible());
  // Beside the rows, as tall as they are while they leave the list room.
  const double rows_height = list()->property("contentHeight").toDouble();
  ASSERT_LT(rows_height, 444);
  EXPECT_EQ(in_panel(after), QRectF(24 + 432 - 40, 76 + 44, 40, rows_height));
  const QRectF view = geometry(list());
  for (QQuickItem* plus : shown("LookupProductAddAction")) EXPECT_FALSE(view.contains(geometry(plus)));

  // Down and Right ring the first row's "+", which comes into view whole.
  key(Qt::Key_Down);
  key(Qt::Key_Right);
  ASSERT_EQ(marks().size(), 1u);
  EXPECT_TRUE(view.contains(geometry(marks()[0])));
  EXPECT_FALSE(after->property("more").toBool());
  EXPECT_TRUE(before->isVisible());
  for (QQuickItem* plus : shown("LookupProductAddAction")) EXPECT_TRUE(view.contains(geometry(plus)));

  // The left arrow goes back to the start, the right one to the end again.
  click(geometry(before).center());
  settle();
  EXPECT_EQ(list()->property("contentX").toDouble(), 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !before->isVisible(); }, 1000));
  click(geometry(after).center());
  settle();
  EXPECT_FALSE(after->property("more").toBool());
  EXPECT_TRUE(raised.empty());
}

}  // namespace
}  // namespace mw::test
