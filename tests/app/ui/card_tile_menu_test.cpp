// A card's action menu: which entries show for which row, their order and
// the menu's size, what each entry raises, and how the menu closes.
#include "app/handlers/archive_handlers.h"
#include "app/handlers/link_handlers.h"
#include "app/session/session.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_xdg_open.h"
#include "tests/app/ui/card_tile_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using test::find_item;

// The tile holds its menu popup as a property, while the panel drawn for it is looked up by name
// in the whole window. panel() therefore takes no index, and the tests keep one menu open at a
// time so that entry() and entries() read the right one.
class CardMenuTest : public test::CardTileTest {
 protected:
  // Opens the menu of tile `index` through its "..." button.
  QObject* open_menu(int index = 0) {
    // The point is taken from the tile's right edge, so it still hits the button when the tile
    // gets wider. The row must exist, because tile() gives nullptr for an unknown index and
    // neither this helper nor menu() checks for it.
    click(at(tile(index)->width() - 20, 18, index));
    return menu(index);
  }
  QObject* menu(int index = 0) { return tile(index)->property("menu_popup").value<QObject*>(); }
  QQuickItem* panel() { return item("menu-panel"); }
  QQuickItem* entry(const char* name) { return find_item(panel(), QString::fromLatin1(name)); }
  // The names of the present entries and separators, top to bottom.
  std::vector<std::string> entries() {
    // The height comes first in each pair, so sorting puts the names in the order they are drawn,
    // whatever order the item tree holds them in.
    std::vector<std::pair<double, std::string>> found;
    collect(panel(), found);
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& [y, name] : found) names.push_back(name);
    return names;
  }
  void click_entry(const char* name) {
    QQuickItem* target = entry(name);
    // A failed ASSERT leaves only this helper and not the test that called it, so the caller's
    // next expectations still run without a click having been made.
    ASSERT_NE(target, nullptr) << name;
    // Half the target's own height lands inside a 28 high entry as well as an 11 high separator,
    // which one test clicks on purpose.
    click(target->mapToScene(QPointF(20, target->height() / 2)).toPoint());
  }

 private:
  // Walks the visual children depth first and measures each match against the panel, so nesting
  // does not change its height. Visibility is not looked at: an item that exists but is hidden
  // would be listed too and fail the comparison.
  void collect(QQuickItem* item, std::vector<std::pair<double, std::string>>& found) {
    if (!item) return;
    const QString name = item->objectName();
    if (name.endsWith(QStringLiteral("MenuItem")) || name.endsWith(QStringLiteral("Separator")) ||
        name == QStringLiteral("archive-entry"))
      found.emplace_back(item->mapToItem(panel(), QPointF(0, 0)).y(), name.toStdString());
    for (QQuickItem* child : item->childItems()) collect(child, found);
  }
};

// The rows pin down the conditions between fields. Starting a return needs both an order link and
// a status of exactly "Delivered": the lower-case "delivered" and the delivered row with only an
// issue link do not get it. A separator appears only between groups that both have entries, so
// Discord with email but no store or issue link has no ContactMenuSeparator, and a row with
// nothing but refresh has no separator at all.
TEST_F(CardMenuTest, EntriesFollowTheRowInTheirFixedOrder) {
  const struct {
    CardData row;
    std::vector<std::string> shown;
  } cases[] = {
      {CardData{}, {"archive-entry"}},
      {CardData{.email = "a@b.c", .is_unassigned = true},
       {"PickRecipientMenuItem", "AssignMenuSeparator", "CopyEmailMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.status_pill = "In Transit", .discord_user_id = "42", .shopify_order_url = "https://o"},
       {"OpenDiscordDmMenuItem", "ContactMenuSeparator", "OpenOrderMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.status_pill = "Delivered",
                .discord_user_id = "42",
                .shopify_order_url = "https://o",
                .github_issue_url = "https://i"},
       {"OpenDiscordDmMenuItem", "ContactMenuSeparator", "OpenOrderMenuItem", "OpenGithubIssueMenuItem",
        "StartReturnMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.status_pill = "Delivered", .github_issue_url = "https://i"},
       {"OpenGithubIssueMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.status_pill = "delivered", .shopify_order_url = "https://o"},
       {"OpenOrderMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.show_refresh = true}, {"RefreshMenuItem", "archive-entry"}},
      {CardData{.discord_user_id = "42", .email = "a@b.c"},
       {"OpenDiscordDmMenuItem", "CopyEmailMenuItem", "RefreshMenuSeparator", "archive-entry"}},
      {CardData{.status_pill = "Delivered",
                .show_refresh = true,
                .discord_user_id = "42",
                .shopify_customer_url = "https://c",
                .shopify_order_url = "https://o",
                .github_issue_url = "https://i",
                .email = "a@b.c",
                .is_unassigned = true},
       {"PickRecipientMenuItem", "AssignMenuSeparator", "OpenDiscordDmMenuItem", "CopyEmailMenuItem",
        "ContactMenuSeparator", "OpenProfileMenuItem", "OpenOrderMenuItem", "OpenGithubIssueMenuItem",
        "StartReturnMenuItem", "RefreshMenuSeparator", "RefreshMenuItem", "archive-entry"}},
  };
  for (const auto& c : cases) {
    set_cards({c.row});
    QObject* popup = open_menu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(entries(), c.shown);
    // The menu has 4 of padding above and 4 below its entries. The second row has three entries
    // and two separators: 8 + 3 * 28 + 2 * 11 = 114. The full row has nine and three: 8 + 252 + 33
    // = 293.
    double height = 8;
    for (const auto& name : c.shown) height += name.ends_with("Separator") ? 11 : 28;
    EXPECT_EQ(panel()->height(), height) << c.shown.size();
    // Entries sit 4 in from the menu's sides and follow each other closely.
    QQuickItem* first = entry(c.shown.front().c_str());
    EXPECT_EQ(first->mapToItem(panel(), QPointF(0, 0)), QPointF(4, 4));
    // The panel is 160 wide, less 4 on each side.
    EXPECT_EQ(first->width(), 152);
    // All rows share one window, so each menu is closed before the next row is set and opened.
    QMetaObject::invokeMethod(popup, "close");
    settle();
  }
}

TEST_F(CardMenuTest, OpensUnderItsButtonAndReplacesTheEarlierMenu) {
  set_cards({CardData{}});
  QObject* first = open_menu();
  ASSERT_NE(first, nullptr);
  // The menu's right edge is at 190 + 160 = 350, which is 10 short of a tile 360 wide. The height
  // of 36 is the padding of 8 plus the single archive entry of 28.
  EXPECT_EQ(QRectF(panel()->mapToItem(tile(), QPointF(0, 0)), panel()->size()), QRectF(190, 34, 160, 36));
  QQuickItem* archive = entry("archive-entry");
  EXPECT_EQ(QRectF(archive->mapToItem(panel(), QPointF(0, 0)), archive->size()), QRectF(4, 4, 152, 28));

  // The tile only keeps its newest menu; an old handle is simply dropped.
  QMetaObject::invokeMethod(tile(), "open_menu");
  settle();
  QObject* second = menu();
  // The first menu is compared by address only and not read, since it may already be gone.
  EXPECT_NE(second, first);
  int open = 0;
  // A replaced menu may still be among the tile's children while it goes away, so the open ones
  // are counted rather than the objects found.
  for (QObject* popup : tile()->findChildren<QObject*>(QStringLiteral("CardActionsMenu")))
    if (popup->property("opened").toBool()) ++open;
  EXPECT_EQ(open, 1);

  // On a wider tile the menu keeps 10 from the right edge.
  QMetaObject::invokeMethod(second, "close");
  window->set_sidebar_visible(true);
  settle();
  ASSERT_NE(open_menu(), nullptr);
  // The left edge at 211 plus the menu's 160 and the margin of 10 makes a tile 381 wide. The
  // distance from the top stays 34.
  EXPECT_EQ(panel()->mapToItem(tile(), QPointF(0, 0)), QPointF(211, 34));
}

// State 5 covers a value outside the three known ones. It gets the label and callback of state 2,
// but not its grey: the colour stays the one used for states 0 and 1.
TEST_F(CardMenuTest, ArchiveEntryFollowsTheArchiveState) {
  const struct {
    int state;
    const char* label;
    const char* color;
    const char* raised;
  } cases[] = {{0, "Archive", "#f0a030", "card_archive 1"},
               {1, "Archive Now", "#f0a030", "card_archive_now 1"},
               {2, "Unarchive", "#8a92a8", "card_unarchive 1"},
               {5, "Unarchive", "#f0a030", "card_unarchive 1"}};
  for (const auto& c : cases) {
    // The card under test sits in row 1, so an index that was dropped and fell back to 0 would
    // show up in the raised line.
    set_cards({CardData{}, CardData{.archive_state = c.state}});
    // The lines pile up over the cases. Clearing before the menu opens also catches a callback
    // raised by the opening itself.
    raised.clear();
    open_menu(1);
    // The label is the entry's first child. value(0) gives nullptr when there is none, which
    // text_of turns into an empty string.
    QQuickItem* label = entry("archive-entry")->childItems().value(0);
    EXPECT_EQ(text_of(label), QString::fromLatin1(c.label));
    EXPECT_EQ(color_of(label), QColor(c.color)) << c.state;
    click_entry("archive-entry");
    EXPECT_EQ(raised, std::vector<std::string>{c.raised});
    // Closing can take more than one turn of the event loop, so this waits for both halves: the
    // tile forgetting its menu and the panel leaving the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu(1) == nullptr && panel() == nullptr; }, 1000)) << c.state;
  }
}

// Archive Now takes the card off the board while its menu entry is still
// handling the click: the menu is closed first, so nothing is left to call.
TEST_F(CardMenuTest, ArchiveNowClosesTheMenuOfTheCardItTakesAway) {
  // Declared before the session so that it is destroyed after it; the archive store's path lies
  // under its root.
  test::TempEnv env;
  Session session{window->as_weak()};
  session.board.dashboard.archive = ArchiveStore::load(env.root() / "archive_store.json");
  CardViewModel ann = test::board_card("Ann", "k-ann");
  ann.archive_state = ArchiveState::ToBeArchived;
  test::show_board(*window, session, {ann, test::board_card("Bo", "k-bo")});
  // The real handler is needed here because the fixture's recorder would only add a line and leave
  // the card on the board.
  window->on_card_archive_now(make_card_archive_now(session));
  settle();
  open_menu(0);
  // The capture starts once the menu is open and runs past the settle, so it holds what the click
  // and any work deferred by it wrote.
  testing::internal::CaptureStderr();
  click_entry("archive-entry");
  settle();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(window->get_cards().rows().size(), 1u);
  EXPECT_EQ(window->get_cards().rows()[0].recipient_name, "Bo");
  EXPECT_EQ(panel(), nullptr);
  // QML code that reads a property of a null object logs a TypeError and carries on, so the log is
  // the only place where such a late call would show.
  EXPECT_EQ(log.find("TypeError"), std::string::npos) << log;
}

TEST_F(CardMenuTest, EachEntryRaisesItsCallbackAndClosesTheMenu) {
  const CardData row{.recipient_name = "Ada",
                     .status_pill = "Delivered",
                     .item_display_label = "Widget",
                     .discord_user_id = "42",
                     .shopify_customer_url = "https://c",
                     .shopify_order_url = "https://o",
                     .github_issue_url = "https://i",
                     .email = "a@b.c",
                     .is_unassigned = true};
  const struct {
    const char* entry;
    const char* raised;  // nullptr: raises nothing
  } cases[] = {{"PickRecipientMenuItem", "pick_recipient_clicked 2"},
               {"OpenDiscordDmMenuItem", "card_open_discord_dm 2"},
               {"CopyEmailMenuItem", "card_copy_email 2"},
               {"OpenProfileMenuItem", "card_open_shopify_customer 2"},
               {"OpenOrderMenuItem", "card_open_shopify_order 2"},
               {"OpenGithubIssueMenuItem", "card_open_github_issue 2"},
               {"AssignMenuSeparator", nullptr},
               // Last: its dialog's backdrop then covers the board.
               {"StartReturnMenuItem", nullptr}};
  // The full row comes third, so every raised line has to carry index 2. The cards are set once,
  // since none of these clicks changes the board.
  set_cards({CardData{}, CardData{}, row});
  for (const auto& c : cases) {
    raised.clear();
    open_menu(2);
    click_entry(c.entry);
    // The nullptr check also keeps a std::string from being built out of a null pointer. The
    // separator raises nothing, yet the menu is expected to close after that click too.
    EXPECT_EQ(raised, c.raised ? std::vector<std::string>{c.raised} : std::vector<std::string>{}) << c.entry;
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == nullptr; }, 1000)) << c.entry;
  }
  // Starting a return raises no callback at this point. It fills the shared state that the dialog
  // reads, and as the last case its values are still there after the loop.
  EXPECT_EQ(state->property("start_return_card_index").toInt(), 2);
  EXPECT_EQ(state->property("start_return_recipient").toString(), QStringLiteral("Ada"));
  EXPECT_EQ(state->property("start_return_items").toString(), QStringLiteral("Widget"));
  EXPECT_TRUE(state->property("start_return_open").toBool());
  // Closes the dialog, whose backdrop would otherwise take the next click meant for the menu
  // button.
  state->setProperty("start_return_open", false);

  // A click outside closes the menu and raises nothing.
  raised.clear();
  open_menu(2);
  click(at(100, 150, 0));
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == nullptr; }, 1000));
}

// The store's pages open off the UI thread: the menu is gone while the
// opener, held by a slow link handler, has not returned, and the opener's
// answer once let go still reaches the window as its toast.
TEST_F(CardMenuTest, StorePagesCloseTheMenuBeforeTheOpenerReturns) {
  test::TempEnv env;
  test::FakeXdgOpen xdg_open{env};
  // A refused page makes the opener fail, and that failure is what produces a toast to wait for.
  xdg_open.refuse("https://admin");
  Session session{window->as_weak()};
  CardViewModel ann = test::board_card("Ann", "k-ann");
  ann.store_slug.value = std::make_shared<const std::string>("s1");
  test::set_shopify_customer_id(ann, "7");
  test::set_shopify_order_id(ann, "42");
  test::show_board(*window, session, {ann});
  window->on_card_open_shopify_customer(make_card_open_shopify_customer(session));
  window->on_card_open_shopify_order(make_card_open_shopify_order(session));
  settle();

  // Counts the openers that have finished. On the second pass it is 1, so two must have started
  // while only one has returned.
  std::size_t run = 0;
  for (const char* name : {"OpenProfileMenuItem", "OpenOrderMenuItem"}) {
    xdg_open.hold();
    // Hidden on each pass, or the toast left by the first page would satisfy the wait for the
    // second.
    window->set_toast_visible(false);
    open_menu();
    click_entry(name);
    // Checked straight after the click, while the opener is still held. The next two checks show
    // that it had started and not returned.
    EXPECT_EQ(panel(), nullptr) << name;
    ASSERT_TRUE(QTest::qWaitFor([&] { return xdg_open.opened().size() == run + 1; }, 5000)) << name;
    EXPECT_EQ(xdg_open.finished().size(), run) << name;
    xdg_open.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->get_toast_visible(); }, 5000)) << name;
    EXPECT_EQ(window->get_toast_message(), "Failed to open Shopify URL: xdg-open failed with exit code 4") << name;
    ++run;
  }
}

TEST_F(CardMenuTest, EntriesLightUpUnderThePointer) {
  set_cards({CardData{.email = "a@b.c"}});
  open_menu();
  QQuickItem* copy = entry("CopyEmailMenuItem");
  // The click that opened the menu left the pointer 18 below the tile's top, above the menu's
  // start at 34, so no entry is lit yet.
  EXPECT_EQ(color_of(copy), QColor(0, 0, 0, 0));
  EXPECT_TRUE(hover(copy->mapToScene(QPointF(40, 14)).toPoint(), [&] { return color_of(copy) == QColor("#3a4060"); }));
  QQuickItem* label = copy->childItems().value(0);
  // The entry begins 4 inside the panel and its text another 10 inside the entry. The next check
  // puts the text's middle at 14, half of 28, with some room for fractional text heights.
  EXPECT_EQ(label->mapToItem(panel(), QPointF(0, 0)).x(), 14);
  EXPECT_NEAR(label->mapToItem(copy, QPointF(0, label->height() / 2)).y(), 14, 0.5);
  EXPECT_EQ(color_of(label), QColor("#7ea8ff"));
}

TEST_F(CardMenuTest, RefreshEntryFollowsTheRefreshStateWhileOpen) {
  CardData row{.show_refresh = false, .refresh_label = "Refresh"};
  set_cards({CardData{}, CardData{}, row});
  open_menu(2);
  EXPECT_EQ(panel()->height(), 36);
  row.show_refresh = true;
  // The number of rows stays the same and the menu stays open: it has to pick up the change by
  // itself. The height grows by one entry, 36 + 28 = 64, with no separator because no other group
  // stands above.
  set_cards({CardData{}, CardData{}, row});
  ASSERT_NE(entry("RefreshMenuItem"), nullptr);
  EXPECT_EQ(panel()->height(), 64);
  QQuickItem* label = entry("RefreshMenuItem")->childItems().value(0);
  EXPECT_EQ(text_of(label), QStringLiteral("Refresh"));
  EXPECT_EQ(color_of(label), QColor("#7ea8ff"));

  row.refresh_error = true;
  row.refresh_disabled = true;
  row.refresh_label = "Refreshing...";
  set_cards({CardData{}, CardData{}, row});
  // The label found before the update is read again, so the entry must change in place and not be
  // rebuilt. An error replaces the row's own label, and the disabled grey wins over the usual
  // blue.
  EXPECT_EQ(text_of(label), QStringLiteral("Refresh failed - retry"));
  EXPECT_EQ(color_of(label), QColor("#555555"));
  // A disabled entry still closes the menu when clicked; it just raises nothing.
  click_entry("RefreshMenuItem");
  EXPECT_TRUE(raised.empty());
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == nullptr; }, 1000));

  // The error is left set, so this is the retry: a failed refresh can be asked for again once it
  // is no longer disabled.
  row.refresh_disabled = false;
  set_cards({CardData{}, CardData{}, row});
  open_menu(2);
  click_entry("RefreshMenuItem");
  EXPECT_EQ(raised, std::vector<std::string>{"card_refresh 2"});
}

// While the menu is open it holds the keys: letters and arrows never reach
// the board's search or the views behind it; Escape closes it and gives the
// keys back to the window.
TEST_F(CardMenuTest, TheOpenMenuHoldsTheKeysAndEscapeClosesIt) {
  std::vector<std::string> board_keys;
  window->on_character_pressed([&](const std::string& text) { board_keys.push_back("char " + text); });
  window->on_mode_switch_down([&] { board_keys.push_back("mode down"); });
  window->on_mode_switch_up([&] { board_keys.push_back("mode up"); });
  window->on_esc_pressed([&] { board_keys.push_back("esc"); });
  set_cards({CardData{}});
  ASSERT_NE(open_menu(), nullptr);
  for (const Qt::Key pressed : {Qt::Key_A, Qt::Key_B, Qt::Key_Down, Qt::Key_Up, Qt::Key_Home}) key(pressed);
  EXPECT_TRUE(board_keys.empty());
  EXPECT_TRUE(raised.empty());
  ASSERT_NE(menu(), nullptr);
  EXPECT_TRUE(menu()->property("opened").toBool());

  key(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("menu-panel") == nullptr; }, 1000));
  // The Escape that closes the menu is used up by it and does not also count as one for the board.
  EXPECT_TRUE(board_keys.empty());
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
  key(Qt::Key_A);
  // Shows that the recorder does hear keys once the menu is gone, which gives the empty lists
  // above their meaning.
  EXPECT_EQ(board_keys, (std::vector<std::string>{"char a"}));
}

// Up and Down move a mark (the entry's ring) through the entries: none at
// opening, Down marks the first; Return chooses the marked one as its click
// would.
TEST_F(CardMenuTest, UpDownMarkAnEntryAndReturnChoosesIt) {
  set_cards({CardData{.discord_user_id = "42", .email = "a@b.c", .package_id = "card-7"}});
  ASSERT_NE(open_menu(), nullptr);
  // Joins every marked name with commas, so two marks at once would give a longer string and fail.
  // RefreshMenuItem is asked for although this row does not have it.
  const auto marked = [&] {
    std::string out;
    for (const char* name : {"OpenDiscordDmMenuItem", "CopyEmailMenuItem", "RefreshMenuItem", "archive-entry"}) {
      if (marked_by_keys(entry(name))) out += (out.empty() ? "" : ",") + std::string(name);
    }
    return out;
  };
  EXPECT_EQ(marked(), "");
  // The mark steps over the separator between the email and archive entries and wraps at both
  // ends: Down from the last goes to the first, Up from the first to the last. The sequence stops
  // on the email entry, which Return then chooses.
  expect_after_each({{Qt::Key_Down, "OpenDiscordDmMenuItem"},
                     {Qt::Key_Down, "CopyEmailMenuItem"},
                     {Qt::Key_Down, "archive-entry"},
                     {Qt::Key_Down, "OpenDiscordDmMenuItem"},
                     {Qt::Key_Up, "archive-entry"},
                     {Qt::Key_Up, "CopyEmailMenuItem"}},
                    marked);
  EXPECT_TRUE(raised.empty());
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"card_copy_email 0 @card-7"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("menu-panel") == nullptr; }, 1000));
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
}

// On a board scrolled down to its last row, the card there has no room below it
// for its menu: the menu opens above the card, whole inside the window, and
// every entry the keys mark is in view. A card of the top row keeps it under
// its button.
TEST_F(CardMenuTest, AMenuWithNoRoomBelowOpensAboveItsCardInsideTheWindow) {
  const CardData every_entry{.status_pill = "Delivered",
                             .show_refresh = true,
                             .refresh_label = "Refresh",
                             .discord_user_id = "42",
                             .shopify_customer_url = "https://c",
                             .shopify_order_url = "https://o",
                             .github_issue_url = "https://g",
                             .email = "a@b.c",
                             .is_unassigned = true};
  set_cards(std::vector<CardData>(12, every_entry));
  QQuickItem* board = item("CardBoard");
  board->setProperty("contentY", 200);  // the last row's top 60 px from the board's end
  settle();
  const QRectF window_area(0, 0, root->width(), root->height());
  const QRectF card = geometry(tile(11));
  // Makes sure the case is a real one: 34 down to the menu plus its full height of 293 has to pass
  // the window's bottom edge, or the menu would simply open below.
  ASSERT_GT(card.top() + 34 + 293, window_area.bottom());

  ASSERT_NE(open_menu(11), nullptr);
  const QRectF drawn = geometry(panel());
  EXPECT_EQ(drawn.height(), 293);
  EXPECT_TRUE(window_area.contains(drawn)) << drawn.top() << "+" << drawn.height();
  // Above the card the menu leaves a gap of 4, while its right edge keeps the same 10 from the
  // card's edge as below the button.
  EXPECT_EQ(drawn.bottom(), card.top() - 4);
  EXPECT_EQ(drawn.right(), card.right() - 10);

  // Listed from bottom to top, because with nothing marked yet the first Up goes to the last
  // entry.
  const char* const order[] = {"archive-entry",           "RefreshMenuItem",       "StartReturnMenuItem",
                               "OpenGithubIssueMenuItem", "OpenOrderMenuItem",     "OpenProfileMenuItem",
                               "CopyEmailMenuItem",       "OpenDiscordDmMenuItem", "PickRecipientMenuItem"};
  for (const char* name : order) {
    key(Qt::Key_Up);
    ASSERT_TRUE(marked_by_keys(entry(name))) << name;
    EXPECT_TRUE(window_area.contains(geometry(entry(name)))) << name;
  }
  key(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("menu-panel") == nullptr; }, 1000));

  board->setProperty("contentY", 0);
  settle();
  ASSERT_NE(open_menu(0), nullptr);
  // 170 is the menu's width of 160 plus its margin of 10.
  EXPECT_EQ(geometry(panel()).topLeft(), geometry(tile(0)).topLeft() + QPointF(tile(0)->width() - 170, 34));
}

}  // namespace
}  // namespace mw
