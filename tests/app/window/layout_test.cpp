// The window shell as the user sees it: geometry, the header's texts and
// colours, what exists under which condition, and the root's own behaviour
// (picker, toast timer, forwarding, keys, focus, weak handles).
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>
#include <QTimer>

#include <functional>
#include <thread>

#include "tests/app/window_test_app.h"

namespace mw {
namespace {

using test::find_item;
using test::settle;

// Each test gets its own fixture object and so its own window, which means no state set in one
// test reaches the next. The window starts unshown; tests that send real mouse or key events call
// show() first, while the others read items and properties directly.
class WindowShell : public testing::Test {
 protected:
  // A failed ASSERT in here makes gtest skip the test body, so the tests can use window and state
  // without checking them for null.
  void SetUp() override {
    window = test::create_window();
    ASSERT_NE(window, nullptr);
    root = window->quick_window();
    state = test::window_state(*window);
    ASSERT_NE(state, nullptr);
  }
  // Waiting for exposure matters because input sent before the platform has put the window on
  // screen may go nowhere. The asserts leave only this function, not the test that calls it.
  void show() {
    ASSERT_TRUE(window->show());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  }
  // Returns null when nothing carries that object name, which the tests also use to prove that an
  // item does not exist.
  QQuickItem* item(const char* name) { return find_item(*window, QString::fromLatin1(name)); }
  // Position in window coordinates with the item's own size. A missing item gives an empty
  // rectangle at 0, 0, so a comparison fails with readable numbers where a null pointer would
  // crash.
  QRectF geometry(const char* name) {
    QQuickItem* found = item(name);
    if (!found) return {};
    return QRectF(test::window_pos(found), QSizeF(found->width(), found->height()));
  }
  // Takes window coordinates, the same system geometry() reports in, rounded to whole pixels.
  void click(QPointF at) { QTest::mouseClick(root, Qt::LeftButton, {}, at.toPoint()); }

  std::shared_ptr<MainWindow> window;
  // Plain pointers obtained from the window, good only as long as it lives; a test that resets
  // window must not touch root or state afterwards.
  QQuickWindow* root = nullptr;
  QObject* state = nullptr;
};

TEST_F(WindowShell, OpensFixedSizeWithItsTitleAndFocusOnTheKeyHandler) {
  // The root does not follow this setter: the title checked below is the fixed one.
  window->set_title("ignored");
  settle();
  EXPECT_EQ(root->title(), QStringLiteral("Merrowin"));
  EXPECT_EQ(root->width(), 1200);
  EXPECT_EQ(root->height(), 760);
  // Equal minimum and maximum sizes are what stop the user from resizing the window.
  EXPECT_EQ(root->minimumSize(), root->maximumSize());
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
  for (const char* name : {"SearchField", "HeaderStatusRow", "SettingsButton", "StatusDot", "ConnectionLabel",
                           "RefreshAllButton", "BackgroundClickArea", "BoardArea", "CardBoard", "StatusChipBar",
                           "ModeTabBar", "SettingsModal", "BoardEmptyState"}) {
    EXPECT_NE(item(name), nullptr) << name;
  }
  // The rectangles fit together: the search box ends at 60 + 974 = 1034, 12 before the button at
  // 1046; the board ends at 72 + 628 = 700, where the chip bar starts; the tab bar ends at 72 +
  // 688 = 760, the window's height.
  EXPECT_EQ(geometry("SearchField"), QRectF(60, 22, 974, 32));
  EXPECT_EQ(geometry("RefreshAllButton"), QRectF(1046, 22, 126, 32));
  EXPECT_EQ(geometry("BoardArea"), QRectF(60, 72, 1128, 628));
  EXPECT_EQ(geometry("StatusChipBar"), QRectF(60, 700, 1128, 36));
  EXPECT_EQ(geometry("ModeTabBar"), QRectF(0, 72, 48, 688));
  EXPECT_EQ(geometry("SettingsButton"), QRectF(4, 2, 52, 18));
  EXPECT_EQ(geometry("StatusDot"), QRectF(64, 7, 8, 8));
  // These are not created until something needs them, so the lookup must give null and not merely
  // a hidden item. The picker is a special case: once opened, it stays behind as a hidden item
  // after closing.
  for (const char* absent : {"Breadcrumb", "RecipientSidebarOverlay", "ProductDetailPanel", "Toast", "AddProductDialog",
                             "UnitStateModal", "DeleteItemDialog", "StartReturnDialog", "ArchivedHiddenFooter",
                             "ProductLookupDialog", "RecipientPickerOverlay"}) {
    EXPECT_EQ(item(absent), nullptr) << absent;
  }
}

TEST_F(WindowShell, HeaderShowsEachConnectionStatus) {
  // Codes 0 to 4 have their own entries. 5 and -1 lie outside that range and must fall back to the
  // same text and colour as 3, so an unknown code never reads as connected.
  const struct {
    int code;
    const char* text;
    const char* dot;
  } cases[] = {
      {0, "Not configured", "#666666"}, {1, "Connecting...", "#f0c040"},          {2, "Connected", "#4caf50"},
      {3, "Disconnected", "#e05050"},   {4, "Connected (no Shopify)", "#f0c040"}, {5, "Disconnected", "#e05050"},
      {-1, "Disconnected", "#e05050"}};
  for (const auto& c : cases) {
    window->set_connection_status(c.code);
    settle();
    EXPECT_EQ(item("ConnectionLabel")->property("text").toString(), QString::fromLatin1(c.text)) << c.code;
    // The colour sits on the first child, not on StatusDot itself. value(0) gives null on an empty
    // list, which the assert catches before the colour is read.
    const QQuickItem* dot = item("StatusDot")->childItems().value(0);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->property("color").value<QColor>(), QColor(QString::fromLatin1(c.dot))) << c.code;
  }
}

TEST_F(WindowShell, StatusDotPulsesOnlyWhileConnectedWithQueuedEdits) {
  window->set_pending_edit_count(2);
  // Two queued edits alone are not enough: while still connecting, the dot stays at full opacity.
  window->set_connection_status(1);
  settle();
  EXPECT_DOUBLE_EQ(item("StatusDot")->opacity(), 1.0);
  window->set_connection_status(2);
  settle();
  // The animation may be at any point when this runs, so only its range of 0.4 to 1.0 can be
  // checked; the pulsing flag below is what shows that it is on.
  EXPECT_LE(item("StatusDot")->opacity(), 1.0);
  EXPECT_GE(item("StatusDot")->opacity(), 0.4);
  EXPECT_TRUE(item("HeaderStatusRow")->property("pulsing").toBool());
  // With no edits left the opacity must return to exactly 1.0 and not stay where the animation
  // stopped.
  window->set_pending_edit_count(0);
  settle();
  EXPECT_DOUBLE_EQ(item("StatusDot")->opacity(), 1.0);
}

TEST_F(WindowShell, RefreshButtonAndSettingsPillRaiseTheirCallbacks) {
  show();
  int refreshes = 0, settings = 0;
  window->on_refresh_all_clicked([&] { ++refreshes; });
  window->on_settings_clicked([&] { ++settings; });
  // Inside the button, which spans 1046 to 1172 across and 22 to 54 down. The same point is
  // clicked again once the button is disabled, and that second click must not count.
  click({1100, 38});
  window->set_refresh_all_disabled(true);
  settle();
  EXPECT_EQ(item("RefreshAllButton")->property("color").value<QColor>(), QColor("#3a5299"));
  click({1100, 38});
  // Two clicks on the pill, which covers 4 to 56 across and 2 to 20 down, give the count of 2 and
  // show that disabling the refresh button leaves it alone.
  click({20, 10});
  click({20, 10});
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(settings, 2);
  // F5 does not look at the disabled flag.
  QTest::keyClick(root, Qt::Key_F5);
  // One from the first click and one from the key: F5 raises the same callback as the button.
  EXPECT_EQ(refreshes, 2);
}

TEST_F(WindowShell, BreadcrumbMovesTheBoardAndShowsTheFilter) {
  window->set_sidebar_visible(true);
  window->set_show_filtered_breadcrumb(true);
  window->set_filtered_label("Widget");
  settle();
  EXPECT_EQ(geometry("Breadcrumb"), QRectF(60, 72, 1128, 32));
  // The breadcrumb's 32 pixels come off the top of the board: 72 + 32 = 104 and 628 - 32 = 596, so
  // its lower edge stays at 700.
  EXPECT_EQ(geometry("BoardArea"), QRectF(60, 104, 1128, 596));
  // The panel keeps 6 pixels clear above and below, 596 - 12 = 584, and 6 on the right: 802 + 320
  // = 1122 out of a board width of 1128.
  EXPECT_EQ(geometry("RecipientSidebar"), QRectF(60 + 802, 104 + 6, 320, 584));
  // The chevron and the detail text exist only with a breadcrumb label, which is set next.
  EXPECT_EQ(item("BreadcrumbChevron"), nullptr);
  window->set_breadcrumb_label("SN-7");
  settle();
  ASSERT_NE(item("BreadcrumbDetail"), nullptr);
  EXPECT_EQ(item("BreadcrumbDetail")->property("text").toString(), QStringLiteral("SN-7"));
  EXPECT_EQ(geometry("BreadcrumbLabel").x(), 60 + 52);
  // Measured from the label's implicit width, so the check holds whatever font the machine uses.
  EXPECT_EQ(geometry("BreadcrumbChevron").x(),
            geometry("BreadcrumbLabel").x() + item("BreadcrumbLabel")->implicitWidth() + 12);
  EXPECT_EQ(geometry("BreadcrumbDetail").x(), geometry("BreadcrumbChevron").right() + 12);
  // An empty label keeps its place and both gaps.
  window->set_filtered_label("");
  settle();
  EXPECT_EQ(geometry("BreadcrumbChevron").x(), 60 + 52 + 12);
  window->set_show_filtered_breadcrumb(false);
  settle();
  EXPECT_EQ(item("Breadcrumb"), nullptr);
  // With the breadcrumb gone, the board is 628 high again and the panel 628 - 12 = 616.
  EXPECT_EQ(geometry("RecipientSidebar").height(), 616);
}

TEST_F(WindowShell, CardsSitOnAGridOfTwoOrThreeColumns) {
  window->set_cards(std::vector<CardData>(5));
  settle();
  QQuickItem* board = item("CardBoard");
  // Height is (cards + columns - 1) / columns * 208 + 12 with real division: 7 / 3 * 208 + 12 =
  // 497.33. Whole rows would give 2 * 208 + 12 = 428.
  EXPECT_NEAR(board->property("contentHeight").toDouble(), 497.33, 0.01);
  std::vector<QRectF> tiles;
  // Places on the board's content, whatever the view's cells are.
  const auto content = board->property("contentItem").value<QQuickItem*>();
  for (QQuickItem* tile : test::card_tiles(*window))
    tiles.emplace_back(tile->mapToItem(content, QPointF(0, 0)), tile->size());
  ASSERT_EQ(tiles.size(), 5u);
  // Tiles are 360 by 196 with gaps of 12, so columns start at 12, 384 and 756 and rows at 12 and
  // 220. Index 4 is the second tile of the second row, hence 384, 220.
  EXPECT_EQ(tiles[0], QRectF(12, 12, 360, 196));
  EXPECT_EQ(tiles[2], QRectF(756, 12, 360, 196));
  EXPECT_EQ(tiles[4], QRectF(384, 220, 360, 196));
  EXPECT_EQ(item("BoardEmptyState"), nullptr);

  window->set_product_detail_visible(true);
  settle();
  EXPECT_EQ(state->property("board_columns").toInt(), 2);
  // The detail panel takes 330 pixels, 1128 - 330 = 798. Two columns with three gaps of 12 then
  // give tiles of (798 - 36) / 2 = 381.
  EXPECT_EQ(board->width(), 798);
  EXPECT_EQ(item("CardTile")->width(), 381);
  EXPECT_EQ(geometry("ProductDetailPanel"), QRectF(60 + 802, 72 + 6, 320, 616));

  // Real-valued rows, not rounded: 4 cards in 2 columns, then in 3.
  window->set_cards(std::vector<CardData>(4));
  settle();
  // 5 / 2 * 208 + 12 = 532 here, and 6 / 3 * 208 + 12 = 428 once the third column is back.
  EXPECT_DOUBLE_EQ(board->property("contentHeight").toDouble(), 532);
  window->set_product_detail_visible(false);
  settle();
  EXPECT_DOUBLE_EQ(board->property("contentHeight").toDouble(), 428);

  // The option grid hides the board and keeps three columns.
  window->set_show_option_grid(true);
  window->set_show_recipient_grid(true);
  window->set_sidebar_visible(true);
  settle();
  EXPECT_EQ(state->property("board_columns").toInt(), 3);
  EXPECT_FALSE(board->isVisible());
  EXPECT_EQ(item("ProductDetailPanel"), nullptr);
  // The open sidebar narrows this panel to the same 798 pixels that the detail panel left the
  // board, yet the column count above stays at three.
  EXPECT_EQ(geometry("RecipientTilePanel"), QRectF(60, 72, 798, 628));
}

TEST_F(WindowShell, ABoardOfTenThousandCardsCreatesTilesOnlyNearTheViewport) {
  show();
  window->set_cards(std::vector<CardData>(10000));
  settle();
  QQuickItem* board = item("CardBoard");
  // 10002 / 3 is exactly 3334 rows, so the height is 3334 * 208 + 12 = 693484. It covers all the
  // cards although only a few tiles exist.
  EXPECT_NEAR(board->property("contentHeight").toDouble(), (10000.0 + 2) / 3 * 208 + 12, 1e-6);
  // 628 px of board and one row of cache: at most five rows of three.
  auto tiles = test::card_tiles(*window);
  EXPECT_GT(tiles.size(), 0u);
  EXPECT_LE(tiles.size(), 15u);
  // Here and after End, the check relies on card_tiles returning the tiles in card order, first to
  // last.
  EXPECT_EQ(tiles.front()->property("card_index").toInt(), 0);

  QTest::keyClick(root, Qt::Key_End);
  settle();
  tiles = test::card_tiles(*window);
  EXPECT_LE(tiles.size(), 15u);
  ASSERT_FALSE(tiles.empty());
  // Card 9999 is alone in the last row, since 3333 full rows hold cards 0 to 9998. Finding it
  // shows that End went all the way down and that tiles were made there.
  EXPECT_EQ(tiles.back()->property("card_index").toInt(), 9999);
}

TEST_F(WindowShell, EmptyBoardNoticeFollowsTheSearchText) {
  EXPECT_NE(item("BoardEmptyState"), nullptr);
  EXPECT_EQ(item("RecipientSearchEmptyNotice"), nullptr);
  EXPECT_NEAR(geometry("BoardEmptyState").y(), 72 + (150.67 - 628) / 2, 0.01);
  // Text in the search swaps one notice for the other; the first must be gone, not just covered.
  window->set_search_text("zzz");
  settle();
  EXPECT_EQ(item("BoardEmptyState"), nullptr);
  EXPECT_NE(item("RecipientSearchEmptyNotice"), nullptr);
  // The search text is still set, so it is the option grid alone that removes the notice.
  window->set_show_option_grid(true);
  settle();
  EXPECT_EQ(item("RecipientSearchEmptyNotice"), nullptr);
}

TEST_F(WindowShell, KeysReachTheKeyHandler) {
  show();
  std::vector<std::string> raised;
  window->on_character_pressed([&](const std::string& text) { raised.push_back("char " + text); });
  window->on_mode_switch_up([&] { raised.push_back("up"); });
  window->on_mode_switch_down([&] { raised.push_back("down"); });
  window->on_esc_pressed([&] { raised.push_back("esc"); });
  window->on_end_pressed([&] { raised.push_back("end"); });
  window->on_home_pressed([&] { raised.push_back("home"); });
  QTest::keyClick(root, Qt::Key_A);
  QTest::keyClick(root, Qt::Key_Up);
  QTest::keyClick(root, Qt::Key_Down);
  QTest::keyClick(root, Qt::Key_Escape);
  // Tab and Left raise nothing, which is why the expected list stops at "esc".
  QTest::keyClick(root, Qt::Key_Tab);
  QTest::keyClick(root, Qt::Key_Left);
  EXPECT_EQ(raised, (std::vector<std::string>{"char a", "up", "down", "esc"}));

  // Home and End scroll the board first.
  window->set_cards(std::vector<CardData>(12));
  settle();
  QQuickItem* board = item("CardBoard");
  raised.clear();
  QTest::keyClick(root, Qt::Key_End);
  // The furthest scroll is the content height less the 628 pixels in view: 14 / 3 * 208 + 12 - 628
  // = 354.67. There is no settle() in between, so the key itself has to move the view.
  EXPECT_NEAR(board->property("contentY").toDouble(), (12.0 + 2) / 3 * 208 + 12 - 628, 1e-9);
  QTest::keyClick(root, Qt::Key_Home);
  EXPECT_DOUBLE_EQ(board->property("contentY").toDouble(), 0);
  EXPECT_EQ(raised, (std::vector<std::string>{"end", "home"}));

  // While the search input has the focus, typed keys are the input's.
  window->set_text_input_focused(true);
  raised.clear();
  // B goes into the input and raises nothing, while Up still switches the mode from there.
  QTest::keyClick(root, Qt::Key_B);
  QTest::keyClick(root, Qt::Key_Up);
  EXPECT_EQ(raised, std::vector<std::string>{"up"});
}

// Every dialog holds the keyboard while open: the board's keys, typed with
// nothing focused or in the dialog's own field, reach nothing behind it, so
// the board's mode and search are as they were when it closes. Escape is the
// dialog's Cancel, Discard or close button and Return its default button,
// with the focus inside the dialog from the start.
class DialogKeys : public WindowShell {
 protected:
  // The base must run first, since it creates the window the callbacks are set on. The window is
  // shown here because every test of this fixture sends real keys.
  void SetUp() override {
    WindowShell::SetUp();
    show();
    // Builds a callback that logs a fixed word. It keeps the pointer and not a copy, so what must
    // be a string literal or something that lives as long as the window.
    const auto record = [this](const char* what) { return [this, what] { raised.push_back(what); }; };
    window->on_character_pressed([this](const std::string& text) { raised.push_back("char " + text); });
    window->on_esc_pressed(record("esc"));
    window->on_mode_switch_up(record("up"));
    window->on_mode_switch_down(record("down"));
    window->on_refresh_all_clicked(record("refresh"));
    window->on_search_changed([this](const std::string& text) { raised.push_back("search " + text); });
    // The dialogs' own callbacks, closing where the application's handler does.
    window->on_settings_cancel_clicked([this] {
      raised.push_back("settings cancel");
      window->set_settings_modal_open(false);
    });
    // Logs only and leaves the dialog open, as do the lookup's create and the add-product submit
    // below; the table of default buttons counts on that.
    window->on_settings_save_clicked(record("settings save"));
    window->on_lookup_close([this] {
      raised.push_back("lookup close");
      window->set_lookup_modal_open(false);
    });
    window->on_lookup_create_product(
        [this](int, const std::string& name, const std::string&) { raised.push_back("lookup create " + name); });
    window->on_create_recipient([this](int, const std::string& name) { raised.push_back("create " + name); });
    window->on_add_product_discard([this] {
      raised.push_back("add-product discard");
      window->set_add_product_visible(false);
    });
    window->on_add_product_submit(record("add-product submit"));
    window->on_delete_modal_confirmed([this](int card, int item) {
      raised.push_back("delete " + std::to_string(card) + " " + std::to_string(item));
    });
    window->on_card_start_return([this](int card) { raised.push_back("start return " + std::to_string(card)); });
    // Three cards make the indexes 1 and 2, used by the return and delete dialogs, point at real
    // cards.
    std::vector<CardData> cards(3);
    for (int i = 0; i < 3; ++i) cards[i].package_id = "c" + std::to_string(i);
    window->set_cards(cards);
    // A search text and a mode that differ from an untouched window's, so that
    // expect_board_untouched() notices a key that leaked through.
    window->set_search_text("ab");
    window->set_active_mode_index(1);
    settle();
  }
  // A dialog is shown while its element exists and is drawn.
  bool shown(const char* dialog) {
    QQuickItem* found = item(dialog);
    return found && found->isVisible();
  }
  bool focus_inside(const char* dialog) {
    // Climbs from the focused item to the dialog; the dialog itself counts as inside. With nothing
    // focused the loop does not run and the answer is false.
    for (QQuickItem* it = root->activeFocusItem(); it; it = it->parentItem()) {
      if (it == item(dialog)) return true;
    }
    return false;
  }
  void press(std::initializer_list<Qt::Key> keys) {
    // Each key goes to whatever has the focus at that moment, so a Tab in the list redirects the
    // keys after it. Events settle once, after the last key.
    for (const Qt::Key key : keys) QTest::keyClick(root, key);
    settle();
  }
  void expect_board_untouched() {
    EXPECT_EQ(window->get_search_text(), "ab");
    EXPECT_EQ(window->get_active_mode_index(), 1);
  }

  // Everything the callbacks report, in order. Tests clear it just before the keys they want to
  // judge.
  std::vector<std::string> raised;
};

TEST_F(DialogKeys, NoKeyReachesTheBoardBehindSettingsTheLookupOrThePicker) {
  const struct {
    const char* dialog;
    std::function<void()> open;
    const char* field;  // typed in as well as with the focus as opened
    // Two rounds of X are typed. "xx" means the field already had the focus when the dialog
    // opened; in the settings it did not, so only the X typed after the click arrives.
    const char* field_text_after;
    // Null for the picker, which closes on Escape without raising any of the logged callbacks.
    const char* closed_by;  // what Escape raised
  } dialogs[] = {
      {"SettingsDialog", [&] { window->set_settings_modal_open(true); }, "settings-store-slug-input", "x",
       "settings cancel"},
      {"ProductLookupDialog",
       [&] {
         window->set_lookup_modal_open(true);
         window->focus_lookup_search();
       },
       "lookup-search-input", "xx", "lookup close"},
      {"RecipientPickerOverlay", [&] { window->set_show_recipient_picker(true); }, "PickerSearchInput", "xx", nullptr},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    raised.clear();
    // Puts the caret in the board's search first, so the dialog has to take the focus away from a
    // field that would accept the X.
    window->focus_search();
    d.open();
    settle();
    ASSERT_TRUE(shown(d.dialog));
    EXPECT_TRUE(focus_inside(d.dialog));
    press({Qt::Key_X, Qt::Key_Up, Qt::Key_Down, Qt::Key_F5});
    QQuickItem* field = item(d.field);
    ASSERT_NE(field, nullptr);
    // The second round starts from a real click, 20 right and 10 down from the field's corner.
    QTest::mouseClick(root, Qt::LeftButton, {}, test::window_pos(field).toPoint() + QPoint(20, 10));
    press({Qt::Key_X, Qt::Key_Up, Qt::Key_Down, Qt::Key_F5});
    EXPECT_EQ(field->property("text").toString(), QString::fromLatin1(d.field_text_after));
    EXPECT_TRUE(shown(d.dialog));
    press({Qt::Key_Escape});
    EXPECT_FALSE(shown(d.dialog));
    const std::vector<std::string> closing =
        d.closed_by ? std::vector<std::string>{d.closed_by} : std::vector<std::string>{};
    // Search changes are left out of this comparison; the search is judged by its final value in
    // expect_board_untouched().
    std::erase_if(raised, [](const std::string& line) { return line.starts_with("search "); });
    EXPECT_EQ(raised, closing);
    expect_board_untouched();
    EXPECT_EQ(root->activeFocusItem(), item("key-handler"));
    raised.clear();
    press({Qt::Key_Z});
    // Shows that the block ends with the dialog: the next letter reaches the board's key handler
    // again.
    EXPECT_EQ(raised, std::vector<std::string>{"char z"});
  }
}

TEST_F(DialogKeys, EscapeIsTheCancelButtonAndReturnTheDefaultInEveryDialog) {
  const auto open_lookup_form = [&] {
    window->set_lookup_modal_open(true);
    window->set_lookup_create_product_open(true);
    // The dialog has to exist before the next line can find it and write its name field. The
    // picker's form needs no such wait, as its values live on state.
    settle();
    item("ProductLookupDialog")->setProperty("lookup_create_name", "Lens");
  };
  const auto open_picker_form = [&] {
    window->set_picker_card_name("Ada");
    window->set_show_recipient_picker(true);
    state->setProperty("picker_new_recipient_name", "Ada L");
    state->setProperty("picker_create_mode", true);
  };
  const struct {
    // For the two create forms this is the form's own item, not the dialog around it. Escape there
    // still closes the whole lookup, hence "lookup close".
    const char* dialog;
    std::function<void()> open;
    std::vector<std::string> on_escape;
    std::vector<std::string> on_return;
    // True where the dialog waits for the application to close it, and for the plain lookup, where
    // Return does nothing. False where the dialog closes itself.
    bool open_after_return;
  } dialogs[] = {
      {"SettingsDialog", [&] { window->set_settings_modal_open(true); }, {"settings cancel"}, {"settings save"}, true},
      {"ProductLookupDialog", [&] { window->set_lookup_modal_open(true); }, {"lookup close"}, {}, true},
      {"CreateProductForm", open_lookup_form, {"lookup close"}, {"lookup create Lens"}, true},
      {"RecipientPickerOverlay", [&] { window->set_show_recipient_picker(true); }, {}, {}, true},
      {"CreateRecipientForm", open_picker_form, {}, {"create Ada L"}, false},
      {"AddProductDialog",
       [&] { window->set_add_product_visible(true); },
       {"add-product discard"},
       {"add-product submit"},
       true},
      // No state is a default: the dialog opens on Cancel, which Return
      // presses.
      {"UnitStateModal", [&] { window->set_state_modal_visible(true); }, {}, {}, false},
      {"DeleteItemDialog",
       [&] {
         // Card and item are set before opening, and the callback must return them in that order:
         // "delete 2 1".
         window->set_delete_modal_card_index(2);
         window->set_delete_modal_item_index(1);
         window->set_delete_modal_open(true);
       },
       {},
       {"delete 2 1"},
       false},
      {"StartReturnDialog",
       [&] {
         state->setProperty("start_return_card_index", 1);
         state->setProperty("start_return_open", true);
       },
       {},
       {"start return 1"},
       false},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.dialog);
    // Every dialog is opened twice, once for each key, because either key may close it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
      raised.clear();
      d.open();
      settle();
      ASSERT_TRUE(shown(d.dialog));
      EXPECT_TRUE(focus_inside(d.dialog));
      // Drops whatever opening the dialog raised, so the lists below hold only what the one key
      // caused.
      raised.clear();
      press({key});
      if (key == Qt::Key_Escape) {
        EXPECT_EQ(raised, d.on_escape);
        EXPECT_FALSE(shown(d.dialog));
      } else {
        EXPECT_EQ(raised, d.on_return);
        EXPECT_EQ(shown(d.dialog), d.open_after_return);
      }
      expect_board_untouched();
      // Whatever stayed open closes before the next case.
      window->set_add_product_visible(false);
      window->set_settings_modal_open(false);
      window->set_lookup_modal_open(false);
      // Without this the next lookup would open on the create form again. The delete and return
      // dialogs need no line here, since both keys close them.
      window->set_lookup_create_product_open(false);
      window->set_show_recipient_picker(false);
      window->set_state_modal_visible(false);
      settle();
    }
  }
}

// The add-product fields still type, and Tab goes round the dialog's own
// fields and buttons, back to the first, never to the board.
TEST_F(DialogKeys, AddProductFieldsTypeAndTabStaysInTheDialog) {
  window->set_add_product_visible(true);
  settle();
  QQuickItem* name = item("add-product-name-input");
  ASSERT_NE(name, nullptr);
  QTest::mouseClick(root, Qt::LeftButton, {}, name->mapToScene(QPointF(20, 16)).toPoint());
  // Up and F5 fall between the letters to show that the field swallows them. Tab then moves on to
  // the URL field, which receives the y.
  press({Qt::Key_X, Qt::Key_Up, Qt::Key_F5, Qt::Key_Tab, Qt::Key_Y});
  EXPECT_EQ(window->get_add_product_name(), "x");
  EXPECT_EQ(window->get_add_product_shopify_url(), "y");
  // Three more steps from the URL field arrive back at the name, where z is added after the x.
  press({Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Z});
  EXPECT_EQ(window->get_add_product_name(), "xz");
  // gtest evaluates the streamed part only on failure, when the list has at least one entry, so
  // front() is never called on an empty one.
  EXPECT_TRUE(raised.empty()) << raised.front();
  expect_board_untouched();
}

TEST_F(WindowShell, PickerClosesBeforeAssigningAndOnEveryDismissPath) {
  show();
  // Starts true so that the final check fails if the callback never runs; the callback overwrites
  // it with the picker's state at that moment.
  bool open_when_assigned = true;
  int assigned = 0, esc = 0;
  window->on_assign_recipient([&](int card, const std::string& id) {
    ++assigned;
    open_when_assigned = window->get_show_recipient_picker();
    EXPECT_EQ(card, 3);
    EXPECT_EQ(id, "rec-1");
  });
  window->on_esc_pressed([&] { ++esc; });
  window->set_picker_card_name("Ada");
  window->set_show_recipient_picker(true);
  settle();
  EXPECT_TRUE(item("RecipientPickerOverlay")->isVisible());
  EXPECT_EQ(item("PickerTitle")->property("text").toString(), QStringLiteral("Pick Recipient for Ada"));
  // Centred in the window: (1200 - 400) / 2 = 400 and (760 - 480) / 2 = 140.
  EXPECT_EQ(geometry("PickerBox"), QRectF(400, 140, 400, 480));

  click({600, 400});  // inside the box
  EXPECT_TRUE(window->get_show_recipient_picker());
  // Leaves a half-finished form and a search behind on purpose; dismissing the picker must clear
  // both, so the next opening starts fresh.
  state->setProperty("picker_create_mode", true);
  state->setProperty("picker_search_text", "ad");
  click({100, 100});  // the scrim
  EXPECT_FALSE(window->get_show_recipient_picker());
  EXPECT_FALSE(state->property("picker_create_mode").toBool());
  EXPECT_EQ(state->property("picker_search_text").toString(), QString());

  window->set_show_recipient_picker(true);
  settle();
  item("picker-key-handler")->forceActiveFocus();
  QTest::keyClick(root, Qt::Key_Escape);
  EXPECT_FALSE(window->get_show_recipient_picker());
  // The picker used up the Escape itself: the window's own Escape callback did not run.
  EXPECT_EQ(esc, 0);

  window->set_show_recipient_picker(true);
  // Calls the choice handler directly, with QVariant arguments as untyped QML functions expect.
  // The call is synchronous, so the result can be checked without settle().
  QMetaObject::invokeMethod(state, "picker_recipient_chosen", Q_ARG(QVariant, 3),
                            Q_ARG(QVariant, QStringLiteral("rec-1")));
  EXPECT_EQ(assigned, 1);
  EXPECT_FALSE(open_when_assigned);
}

// The root's own names for what the picker and the header show: the picker
// is shown, and its key scope takes keys, while `picker_open`, and lists
// `picker_rows`, which follow the window's `show_recipient_picker` and
// `picker_recipients`; the Settings pill is there while
// `show_settings_button`, which nothing changes.
TEST_F(WindowShell, PickerAndSettingsPillFollowTheRootsOwnNames) {
  show();
  EXPECT_TRUE(state->property("show_settings_button").toBool());
  // A false return means the write was refused: the property can be read from outside but not set.
  EXPECT_FALSE(state->setProperty("show_settings_button", false));
  ASSERT_NE(item("SettingsButton"), nullptr);
  EXPECT_TRUE(item("HeaderStatusRow")->isAncestorOf(item("SettingsButton")));

  window->set_picker_recipients({{"Ann", "ann"}, {"Bo", "bo"}});
  // The middle pass shows that closing hides the overlay and keeps the item, and the last leaves
  // the picker open for the checks on its rows.
  for (const bool open : {true, false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    window->set_show_recipient_picker(open);
    settle();
    EXPECT_EQ(state->property("picker_open").toBool(), open);
    ASSERT_NE(item("RecipientPickerOverlay"), nullptr);
    EXPECT_EQ(item("RecipientPickerOverlay")->isVisible(), open);
    // Disabled while closed, so the hidden picker cannot hold the focus or take keys from the
    // board.
    EXPECT_EQ(item("picker-key-handler")->isEnabled(), open);
  }
  QObject* rows = state->property("picker_rows").value<QObject*>();
  ASSERT_NE(rows, nullptr);
  // The same object and not a copy, so a change to the window's recipients is a change to what the
  // list shows.
  EXPECT_EQ(rows, window->property("picker_recipients").value<QObject*>());
  EXPECT_EQ(item("PickerList")->property("model").value<QObject*>(), rows);
  EXPECT_EQ(item("PickerList")->property("count").toInt(), 2);
  EXPECT_FALSE(state->setProperty("picker_open", false));
  EXPECT_TRUE(window->get_show_recipient_picker());
}

TEST_F(WindowShell, ToastTimerHidesOnlyToastsWithoutUndo) {
  // 30 milliseconds, set before the toast appears because the timer starts as soon as it does.
  state->setProperty("toast_timeout", 30);
  window->set_toast_visible(true);
  EXPECT_TRUE(state->property("toast_timer_running").toBool());
  settle();
  EXPECT_EQ(geometry("Toast"), QRectF(470, 668, 260, 32));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 2000));
  EXPECT_FALSE(state->property("toast_timer_running").toBool());

  // Set before the toast is shown; the timer must not start at all, not merely be stopped later.
  window->set_toast_has_undo(true);
  window->set_toast_visible(true);
  EXPECT_FALSE(state->property("toast_timer_running").toBool());
  settle();
  EXPECT_EQ(geometry("Toast"), QRectF(420, 668, 360, 32));
  // More than three times the 30 millisecond timeout, enough for a timer started by mistake to
  // hide the toast.
  QTest::qWait(100);
  EXPECT_TRUE(window->get_toast_visible());
}

TEST_F(WindowShell, SidebarOverlayForwardsWithTheOpenRecipientAndKeepsEditors) {
  std::vector<std::string> raised;
  window->on_sidebar_save_discord_username(
      [&](const std::string& id, const std::string& name) { raised.push_back(id + " " + name); });
  window->on_breadcrumb_back([&] { raised.push_back("back"); });
  window->set_sidebar_recipient_id("rec-9");
  QImage avatar(8, 8, QImage::Format_ARGB32);
  avatar.fill(Qt::red);
  window->set_sidebar_avatar(avatar);
  window->set_sidebar_visible(true);
  settle();
  QQuickItem* panel = item("RecipientSidebar");
  ASSERT_NE(panel, nullptr);
  // The panel holds the avatar as a URL text and not as an image, so the comparison is with the
  // URL made from the same image.
  EXPECT_EQ(panel->property("avatar").toString(), image_url(avatar));
  // Only the name is passed in. The window adds the id of the open recipient, which gives "rec-9
  // ada#1".
  QMetaObject::invokeMethod(panel, "save_discord_username", Q_ARG(QString, QStringLiteral("ada#1")));
  QMetaObject::invokeMethod(panel, "close");
  EXPECT_EQ(raised, (std::vector<std::string>{"rec-9 ada#1", "back"}));

  // Written on the panel but kept by the window, which is how an open editor and its text outlast
  // hiding the sidebar.
  panel->setProperty("editing_rx_od", true);
  panel->setProperty("rx_od_input", "-1.25");
  EXPECT_TRUE(window->get_editing_rx_od());
  window->set_sidebar_visible(false);
  settle();
  window->set_sidebar_visible(true);
  settle();
  // Looked up again because the earlier pointer may belong to a panel that hiding has removed.
  panel = item("RecipientSidebar");
  EXPECT_TRUE(panel->property("editing_rx_od").toBool());
  EXPECT_EQ(panel->property("rx_od_input").toString(), QStringLiteral("-1.25"));
  // The other direction: a change on the window closes the editor in the panel.
  window->set_editing_rx_od(false);
  EXPECT_FALSE(panel->property("editing_rx_od").toBool());
}

TEST_F(WindowShell, LookupDialogRequestsBecomeWindowCallbacks) {
  window->set_lookup_modal_open(true);
  settle();
  QQuickItem* dialog = item("ProductLookupDialog");
  ASSERT_NE(dialog, nullptr);
  int card_index = 0;
  // The choice closes the dialog, as the application's handler does.
  window->on_lookup_product_selected([&](int card, const std::string&, const std::string&, const std::string&) {
    card_index = card;
    window->set_lookup_modal_open(false);
  });
  // The dialog's request names only the product; the 6 seen by the callback comes from here.
  window->set_lookup_card_index(6);
  // "Move it" leaves the focus where it is; choosing a product brings it home.
  item("SearchField")->forceActiveFocus();
  QMetaObject::invokeMethod(dialog, "unit_force_reassign", Q_ARG(QString, "s"), Q_ARG(QString, "p"),
                            Q_ARG(QString, "c"));
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("SearchField"));
  QMetaObject::invokeMethod(dialog, "product_selected", Q_ARG(QString, "p"), Q_ARG(QString, "n"), Q_ARG(QString, "s"));
  EXPECT_EQ(card_index, 6);
  // The callback closed the dialog, and that is what sends the focus home; the reassign request
  // above closed nothing and left it in the search.
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));

  QMetaObject::invokeMethod(dialog, "toggle_expand", Q_ARG(QString, "p1"));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "p1");
  // Asking for the product that is already expanded collapses it, which is stored as an empty id.
  QMetaObject::invokeMethod(dialog, "toggle_expand", Q_ARG(QString, "p1"));
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");

  // The counter saturates; only a shown dialog takes the focus back.
  window->set_lookup_modal_open(true);
  // One below the largest int. The first request brings it to 2147483647 and the second must leave
  // it there, as one more would overflow.
  dialog->setProperty("lookup_search_focus_counter", 2147483646);
  window->focus_lookup_search();
  window->focus_lookup_search();
  EXPECT_EQ(dialog->property("lookup_search_focus_counter").toInt(), 2147483647);
}

TEST_F(WindowShell, FocusReturnsToTheKeyHandler) {
  show();
  // A press on the window outside its text fields takes the caret out of
  // the search, in the header as below it.
  const struct {
    const char* where;
    // Chosen to miss every control by a little: 1040 lies in the gap between the search box, which
    // ends at 1034, and the button, which starts at 1046.
    QPoint at;
  } presses[] = {
      {"the gap left of the board", {30, 400}}, {"between the search box and Refresh all", {1040, 38}},
      {"left of the search box", {30, 38}},     {"the header right of the connection text", {600, 10}},
      {"right of Refresh all", {1190, 50}},
  };
  for (const auto& p : presses) {
    // Puts the caret back for every point; otherwise only the first press would prove anything.
    window->focus_search();
    ASSERT_TRUE(window->get_text_input_focused());
    // Press without release, since the focus must move on the press already. The release after the
    // checks lets the next round start with the button up.
    QTest::mousePress(root, Qt::LeftButton, {}, p.at);
    EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler")) << p.where;
    EXPECT_FALSE(window->get_text_input_focused()) << p.where;
    QTest::mouseRelease(root, Qt::LeftButton, {}, p.at);
  }
  QQuickItem* search = item("SearchField");

  search->forceActiveFocus();
  window->reset_focus();
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
  EXPECT_FALSE(window->get_text_input_focused());

  // The search field publishes its input's focus; the window follows it.
  window->focus_search();
  // Nothing sets the flag here directly: it turns true because the search input gained the focus.
  EXPECT_TRUE(window->get_text_input_focused());
}

TEST_F(WindowShell, SettingsPillAndBackArrowShowTheirHover) {
  show();
  window->set_show_filtered_breadcrumb(true);
  settle();
  QQuickItem* pill = item("SettingsButton");
  // Parks the pointer over the board first, so the pill's resting colour is known. Each colour is
  // waited for, as hover changes need the event loop to run.
  QTest::mouseMove(root, QPoint(600, 400));
  EXPECT_TRUE(QTest::qWaitFor([&] { return pill->property("color").value<QColor>() == QColor("#1e2235"); }, 1000));
  QTest::mouseMove(root, QPoint(20, 10));
  EXPECT_TRUE(QTest::qWaitFor([&] { return pill->property("color").value<QColor>() == QColor("#2d3348"); }, 1000));
  QTest::mouseMove(root, QPoint(60 + 12 + 14, 72 + 14));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return item("BreadcrumbBack")->property("color").value<QColor>() == QColor("#2d3348"); }, 1000));
  // The pointer is now on the back arrow, so the pill must have dropped its hover colour.
  EXPECT_TRUE(QTest::qWaitFor([&] { return pill->property("color").value<QColor>() == QColor("#1e2235"); }, 1000));
}

TEST_F(WindowShell, RunShowsTheWindowAndHidesItWhenTheLoopEnds) {
  bool shown_while_running = false;
  // Fires once run() has started the event loop. The quit() is needed for run() to return at all.
  QTimer::singleShot(0, [&] {
    shown_while_running = root->isVisible();
    QCoreApplication::quit();
  });
  EXPECT_TRUE(window->run());
  EXPECT_TRUE(shown_while_running);
  EXPECT_FALSE(root->isVisible());
}

TEST_F(WindowShell, WeakHandleUpgradesOnlyOnTheUiThread) {
  const WeakWindow weak = window->as_weak();
  EXPECT_EQ(weak.upgrade(), window.get());
  // Starts as the real window, so the null checked below can only come from the worker's upgrade.
  MainWindow* from_worker = window.get();
  // Joined at once, so the captured references stay valid and the result is written before it is
  // read.
  std::thread([&] { from_worker = weak.upgrade(); }).join();
  EXPECT_EQ(from_worker, nullptr);
  // A closure posted to the event loop upgrades it there.
  MainWindow* posted = nullptr;
  // Queued, so it does not run here but when qWaitFor() below turns the event loop, on the thread
  // that owns the application object.
  QMetaObject::invokeMethod(
      qApp, [&] { posted = weak.upgrade(); }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return posted != nullptr; }, 1000));
  // Gives up the fixture's ownership. The weak handle must then answer null and not hand out a
  // pointer to a destroyed window.
  window.reset();
  EXPECT_EQ(weak.upgrade(), nullptr);
}

}  // namespace
}  // namespace mw
