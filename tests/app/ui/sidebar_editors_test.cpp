// The three fields edited in place (Discord user name, Rx OD, Rx OS): the
// display and the editor, the saves each raises, Escape in the editor, the
// focus they hand back, and that flags and drafts are the window's.
#include "app/handlers/navigation_handlers.h"
#include "app/session/session.h"
#include "tests/app/ui/sidebar_fixture.h"

namespace mw::test {
namespace {

struct Field {
  const char* key;      // the panel's name for it
  const char* display;  // its parts
  const char* editor;
  const char* row;  // its row, and the entry below that row
  const char* next_entry;
  const char* value;  // the fixture's value
  const char* save;   // the window callback a save raises
  bool (MainWindow::*editing)() const;
  void (MainWindow::*set_value)(const std::string&);
};

const Field kFields[] = {
    {"discord_username", "DiscordUsernameDisplay", "DiscordUsernameEditor", "discord-row", "shopify-email-row",
     "ada.quill", "sidebar_save_discord_username", &MainWindow::get_editing_discord_username,
     &MainWindow::set_sidebar_discord_username},
    {"rx_od", "RxOdDisplay", "RxOdEditor", "rx-od-row", "rx-os-row", "+1.25", "sidebar_save_rx_od",
     &MainWindow::get_editing_rx_od, &MainWindow::set_sidebar_rx_od},
    {"rx_os", "RxOsDisplay", "RxOsEditor", "rx-os-row", "sidebar-copy-rx-button", "-0.75", "sidebar_save_rx_os",
     &MainWindow::get_editing_rx_os, &MainWindow::set_sidebar_rx_os},
};

class SidebarFieldEditors : public SidebarTest {
 protected:
  std::string part(const Field& field, const char* suffix) const { return std::string(field.editor) + suffix; }
  QQuickItem* input(const Field& field) const { return item(part(field, "-input").c_str()); }
  QString draft(const Field& field) const {
    return state->property((std::string("sidebar_") + field.key + "_input").c_str()).toString();
  }
  // Opens the editor by a click on the display, then clicks into its input.
  void open_and_focus(const Field& field) {
    click_on(field.display, {20, 11});
    click_on(part(field, "-input").c_str());
  }
  void select_all() {
    QTest::keyClick(root, Qt::Key_A, Qt::ControlModifier);
    settle();
  }
  std::string saved(const Field& field, const char* value) const {
    return std::string(field.save) + " Ada Quill|" + value;
  }
};

TEST_F(SidebarFieldEditors, DisplayShowsTheValueWithAPencilAndAClickOpensTheEditorOnIt) {
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.key);
    EXPECT_EQ(in_panel(field.display).size(), QSizeF(296, 22));
    EXPECT_EQ(text_of((std::string(field.display) + "-value").c_str()), QString::fromUtf8(field.value));
    EXPECT_EQ(text_of((std::string(field.display) + "-pencil").c_str()), QStringLiteral("✏"));
    const double row_height = in_panel(field.row).height();
    const double next_y = in_panel(field.next_entry).top();

    // A click to the right of the value, not on the pencil, opens it too.
    click_on(field.display, {250, 11});
    EXPECT_TRUE((window.get()->*field.editing)());
    EXPECT_EQ(item(field.display), nullptr);
    ASSERT_NE(item(field.editor), nullptr);
    EXPECT_EQ(in_panel(field.editor).size(), QSizeF(296, 26));
    EXPECT_EQ(color_of(item(field.editor)), QColor("#1a1e2a"));
    EXPECT_EQ(in_panel(part(field, "-input").c_str()).size(), QSizeF(284, 18));
    EXPECT_EQ(input(field)->property("text").toString(), QString::fromUtf8(field.value));
    EXPECT_EQ(draft(field), QString::fromUtf8(field.value));
    // The row grows by 4 px and what lies below moves down with it.
    EXPECT_EQ(in_panel(field.row).height(), row_height + 4);
    EXPECT_EQ(in_panel(field.next_entry).top(), next_y + 4);

    // The editor takes the keys at once, with the caret after the value, so
    // typing extends the value and never reaches the board's search.
    EXPECT_TRUE(input(field)->hasActiveFocus());
    type("15");
    EXPECT_EQ(draft(field), QString::fromUtf8(field.value) + "15");
    key(Qt::Key_Escape);

    (window.get()->*field.set_value)("");
    settle();
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(SidebarFieldEditors, EnterSavesAChangedDraftAsTypedAndHandsTheFocusToThePanel) {
  const struct {
    const char* typed;  // after selecting the whole draft; "" clears it
    const char* value;  // the value saved, or nullptr for no save
  } cases[] = {
      {"X y ", "X y "},    // spaces and case kept as typed
      {nullptr, nullptr},  // unchanged: nothing raised
      {"", ""},            // cleared: the empty text is a value
  };
  for (const Field& field : kFields) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(field.key) + " typed " + (c.typed ? c.typed : "nothing"));
      raised.clear();
      open_and_focus(field);
      ASSERT_TRUE(input(field)->hasActiveFocus());
      if (c.typed) {
        select_all();
        if (*c.typed)
          type(c.typed);
        else
          key(Qt::Key_Backspace);
      }
      key(Qt::Key_Return);
      EXPECT_FALSE((window.get()->*field.editing)());
      EXPECT_NE(item(field.display), nullptr);
      EXPECT_EQ(active_focus_name(), QStringLiteral("sidebar-focus-scope"));
      EXPECT_EQ(raised, c.value ? std::vector<std::string>{saved(field, c.value)} : std::vector<std::string>{});
    }
  }
}

// Up and Down in an editor stay with it: the view does not switch under a
// draft. A click on the empty board takes the keys, and the editor shows it
// lost them (its frame no longer lit) but keeps its draft.
TEST_F(SidebarFieldEditors, ArrowsStayInTheEditorAndAClickAwayLeavesItUnlitWithItsDraft) {
  std::vector<std::string> switches;
  window->on_mode_switch_up([&] { switches.push_back("up"); });
  window->on_mode_switch_down([&] { switches.push_back("down"); });
  const auto frame = [&](const Field& field) {
    return item(field.editor)->property("border").value<QObject*>()->property("color").value<QColor>();
  };
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.key);
    raised.clear();
    click_on(field.display, {20, 11});
    ASSERT_TRUE(input(field)->hasActiveFocus());
    EXPECT_EQ(frame(field), QColor("#4a7cff"));
    type("9");
    key(Qt::Key_Up);
    key(Qt::Key_Down);
    EXPECT_TRUE(switches.empty());
    EXPECT_TRUE((window.get()->*field.editing)());
    ASSERT_NE(input(field), nullptr);
    EXPECT_TRUE(input(field)->hasActiveFocus());
    EXPECT_EQ(draft(field), QString::fromLatin1(field.value) + "9");

    click(QPointF(1194, 400));  // the window's background right of the board
    settle();
    EXPECT_FALSE(input(field)->hasActiveFocus());
    EXPECT_NE(frame(field), QColor("#4a7cff"));
    type("x");
    EXPECT_EQ(raised, std::vector<std::string>{"character_pressed x"});
    EXPECT_TRUE((window.get()->*field.editing)());
    EXPECT_EQ(draft(field), QString::fromLatin1(field.value) + "9");
  }
}

TEST_F(SidebarFieldEditors, EscapeInTheEditorDiscardsTheTextAndGoesNoFurther) {
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.key);
    open_and_focus(field);
    type("zz");
    EXPECT_EQ(draft(field), QString::fromUtf8(field.value) + "zz");
    key(Qt::Key_Escape);
    EXPECT_FALSE((window.get()->*field.editing)());
    EXPECT_EQ(draft(field), QString::fromUtf8(field.value));
    EXPECT_NE(item("RecipientSidebar"), nullptr);
    EXPECT_EQ(active_focus_name(), QStringLiteral("sidebar-focus-scope"));
    // The next edit starts from the value, not from the abandoned text.
    click_on(field.display, {20, 11});
    EXPECT_EQ(input(field)->property("text").toString(), QString::fromUtf8(field.value));
    window->set_editing_rx_od(false);
    window->set_editing_rx_os(false);
    window->set_editing_discord_username(false);
    settle();
  }
  // Neither the panel's nor the window's Escape saw those keys.
  EXPECT_TRUE(raised.empty());
}

// The Discord editor left open with its draft, a click on the board, a
// character typed into the search: Escape there, with the application's own
// handlers, only takes the keys out of the search. The editor keeps its
// draft; the next Escape, the keys no longer in the search, reaches it.
TEST_F(SidebarFieldEditors, EscapeInTheSearchLeavesAnOpenEditorsDraftAlone) {
  Session session(window->as_weak());
  window->on_esc_pressed(make_esc_pressed(session));
  window->on_character_pressed(make_character_pressed(session));
  const Field& discord = kFields[0];
  open_and_focus(discord);
  type("X");
  click(QPointF(1194, 400));  // the window's background right of the board
  settle();
  type("z");
  ASSERT_EQ(active_focus_name(), QStringLiteral("SearchInput"));
  ASSERT_EQ(window->get_search_text(), "z");

  key(Qt::Key_Escape);
  EXPECT_TRUE(window->get_editing_discord_username());
  EXPECT_EQ(draft(discord), QStringLiteral("ada.quillX"));
  EXPECT_EQ(window->get_search_text(), "z");
  EXPECT_EQ(active_focus_name(), QStringLiteral("key-handler"));
  EXPECT_TRUE(window->get_sidebar_visible());

  key(Qt::Key_Escape);
  EXPECT_FALSE(window->get_editing_discord_username());
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_TRUE(raised.empty());
}

TEST_F(SidebarFieldEditors, EditorsAreIndependentAndEnterComparesWithTheValueShownNow) {
  click_on("RxOdDisplay", {20, 11});
  click_on("RxOsDisplay", {20, 11});
  click_on("RxOdEditor-input");
  type("5");
  // Losing the focus to the other editor leaves this one open with its text.
  click_on("RxOsEditor-input");
  EXPECT_TRUE(window->get_editing_rx_od());
  EXPECT_EQ(item("RxOdEditor-input")->property("text").toString(), QStringLiteral("+1.255"));

  // The window changes the value under the open editor: Enter compares with it.
  window->set_sidebar_rx_os("+3.00");
  settle();
  key(Qt::Key_Return);
  EXPECT_EQ(raised, (std::vector<std::string>{"sidebar_save_rx_os Ada Quill|-0.75"}));
  EXPECT_TRUE(window->get_editing_rx_od());
  EXPECT_NE(item("RxOdEditor"), nullptr);
}

TEST_F(SidebarFieldEditors, FlagsAndDraftsAreTheWindowsOwn) {
  // The application closes an editor by clearing its flag.
  click_on("DiscordUsernameDisplay", {20, 11});
  window->set_editing_discord_username(false);
  settle();
  EXPECT_EQ(item("DiscordUsernameEditor"), nullptr);

  // Each draft is one value with the window's private one, both ways.
  for (const char* key : {"discord_username", "purpose", "rx_od", "rx_os"}) {
    SCOPED_TRACE(key);
    const std::string input = std::string(key) + "_input";
    const std::string window_input = "sidebar_" + input;
    state->setProperty(window_input.c_str(), QStringLiteral("from the window"));
    settle();
    EXPECT_EQ(panel()->property(input.c_str()).toString(), QStringLiteral("from the window"));
    panel()->setProperty(input.c_str(), QStringLiteral("from the panel"));
    settle();
    EXPECT_EQ(state->property(window_input.c_str()).toString(), QStringLiteral("from the panel"));
  }

  // A draft written on the window side shows in the open editor.
  window->set_editing_rx_od(true);
  settle();
  state->setProperty("sidebar_rx_od_input", QStringLiteral("+0.50"));
  settle();
  EXPECT_EQ(item("RxOdEditor-input")->property("text").toString(), QStringLiteral("+0.50"));
}

// A draft typed for one recipient is never saved onto another's: when the
// sidebar shows another recipient, every editor closes and its draft goes.
TEST_F(SidebarFieldEditors, AnotherRecipientClosesTheEditorsAndDropsTheDrafts) {
  for (const Field& field : kFields) {
    open_and_focus(field);
    type("9");
  }
  window->set_editing_purpose(true);
  state->setProperty("sidebar_purpose_input", QStringLiteral("Research"));
  window->set_sidebar_recipient_id("someone-else");
  settle();
  for (const Field& field : kFields) {
    SCOPED_TRACE(field.key);
    EXPECT_FALSE((window.get()->*field.editing)());
    EXPECT_EQ(draft(field), QString());
    EXPECT_EQ(item(field.editor), nullptr);
  }
  EXPECT_FALSE(window->get_editing_purpose());
  EXPECT_EQ(state->property("sidebar_purpose_input").toString(), QString());
  key(Qt::Key_Return);
  EXPECT_TRUE(raised.empty());
}

TEST_F(SidebarFieldEditors, PencilBrightensWhileThePointerIsAnywhereOnTheRow) {
  QQuickItem* pencil = item("RxOdDisplay-pencil");
  EXPECT_EQ(color_of(pencil), QColor("#8a92a8"));
  hover(item("RxOdDisplay")->mapToScene(QPointF(5, 11)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(pencil) == QColor("#c0c8da"); }, 1000));
  hover({100, 300});
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(pencil) == QColor("#8a92a8"); }, 1000));
}

}  // namespace
}  // namespace mw::test
