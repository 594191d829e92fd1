// The recipient picker's list face and create-recipient form inside the
// window: the notices, the search that narrows the rows, picking a row,
// the form's two buttons and keys, and the fresh start of every opening.
#include "tests/app/ui/recipients_fixture.h"

namespace mw::test {
namespace {

using RecipientPicker = RecipientTest;

TEST_F(RecipientPicker, NoticesFollowTheRowsAndTheSearch) {
  open_picker_for(0);
  ASSERT_NE(item("RecipientPickerDialog"), nullptr);
  EXPECT_EQ(in_panel("RecipientPickerDialog"), QRectF(16, 52, 368, 412));
  EXPECT_EQ(in_panel("PickerSearchBox"), QRectF(16, 52, 368, 32));
  EXPECT_EQ(in_panel("PickerSearchInput"), QRectF(24, 52, 352, 32));
  // Three unlinked recipients, 36 px each, then the separator and the entry.
  EXPECT_EQ(in_panel("PickerList"), QRectF(16, 92, 368, 108));
  EXPECT_EQ(in_panel("PickerSeparator"), QRectF(16, 208, 368, 1));
  EXPECT_EQ(in_panel("CreateRecipientEntry"), QRectF(16, 217, 368, 36));
  EXPECT_EQ(items("RecipientPickerItem").size(), 3u);
  EXPECT_EQ(text_of("RecipientPickerSearchPlaceholder"), QStringLiteral("Search recipients..."));
  EXPECT_EQ(geometry("RecipientPickerFrame"), QRectF(0, 0, 1200, 760));

  const struct {
    bool rows;
    const char* search;
    const char* present;  // the one notice, or ""
  } cases[] = {
      {false, "", "RecipientPickerNoUnlinkedNotice"},
      {false, "zq", "RecipientPickerNoMatchNotice"},
      {true, "", ""},
      {true, "zq", ""},
  };
  for (const auto& c : cases) {
    window->set_picker_recipients(c.rows ? std::vector<PickerRecipient>{{"Ann", "ann"}}
                                         : std::vector<PickerRecipient>{});
    state->setProperty("picker_search_text", QString::fromLatin1(c.search));
    settle();
    SCOPED_TRACE(std::string(c.search) + (c.rows ? " rows" : " none"));
    for (const char* notice : {"RecipientPickerNoUnlinkedNotice", "RecipientPickerNoMatchNotice"})
      EXPECT_EQ(item(notice) != nullptr, std::string_view(notice) == c.present) << notice;
    EXPECT_EQ(item("RecipientPickerSearchPlaceholder") != nullptr, *c.search == '\0');
    EXPECT_EQ(text_of("PickerSearchInput"), QString::fromLatin1(c.search));
  }
  // The notice keeps its room at the top of the list area.
  window->set_picker_recipients({});
  settle();
  EXPECT_EQ(in_panel("RecipientPickerNoMatchNotice"), QRectF(16, 92, 368, 40));
  EXPECT_EQ(text_of("RecipientPickerNoMatchNotice"), QStringLiteral("No recipients match your search"));
  EXPECT_EQ(in_panel("PickerSeparator").y(), 92 + 40 + 8);
  window->set_picker_recipients({});
  state->setProperty("picker_search_text", QString());
  settle();
  EXPECT_EQ(text_of("RecipientPickerNoUnlinkedNotice"), QStringLiteral("No unlinked recipients found."));
  EXPECT_EQ(color_of(item("RecipientPickerNoUnlinkedNotice")), QColor("#8a92a8"));
  EXPECT_TRUE(raised.empty());
}

TEST_F(RecipientPicker, TypingNarrowsTheRowsThroughTheApplication) {
  open_picker_for(0);
  EXPECT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
  EXPECT_EQ(item("PickerSearchBox")->property("border").value<QObject*>()->property("color").value<QColor>(),
            QColor("#4a7cff"));
  type("jo");
  ASSERT_EQ(items("RecipientPickerItem").size(), 1u);
  EXPECT_EQ(find_item(item("RecipientPickerItem"), "RecipientPickerItemLabel")->property("text").toString(),
            QStringLiteral("Joanne"));
  EXPECT_EQ(item("RecipientPickerSearchPlaceholder"), nullptr);
  QTest::keyClick(root, Qt::Key_Backspace);
  QTest::keyClick(root, Qt::Key_Backspace);
  settle();
  EXPECT_EQ(raised, (std::vector<std::string>{"search j", "search jo", "search j", "search "}));
  EXPECT_EQ(items("RecipientPickerItem").size(), 3u);
  EXPECT_NE(item("RecipientPickerSearchPlaceholder"), nullptr);
}

TEST_F(RecipientPicker, ARowEmptiesTheSearchThenAssignsTheCard) {
  open_picker_for(1);
  type("an");
  ASSERT_EQ(items("RecipientPickerItem").size(), 2u);  // anna, Joanne
  raised.clear();
  QQuickItem* joanne = items("RecipientPickerItem")[1];
  hover(joanne->mapToScene(QPointF(100, 18)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(joanne) == QColor("#2d3348"); }, 2000));
  click(joanne->mapToScene(QPointF(100, 18)));
  settle();
  // The card's index at the click; closed and not searching when it arrived.
  EXPECT_EQ(raised, std::vector<std::string>{"assign 1 Joanne closed"});
  EXPECT_FALSE(window->get_show_recipient_picker());
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
}

TEST_F(RecipientPicker, CreateFormOpensOnTheCardNameAndComesBack) {
  open_picker_for(1);
  type("xy");
  click_on("CreateRecipientEntry");
  EXPECT_EQ(item("RecipientPickerDialog"), nullptr);
  ASSERT_NE(item("CreateRecipientForm"), nullptr);
  EXPECT_EQ(text_of("CreateRecipientNameInput"), QStringLiteral("Cust B"));
  EXPECT_EQ(picker_text("picker_search_text"), QStringLiteral("xy"));
  EXPECT_EQ(text_of("PickerTitle"), QStringLiteral("Pick Recipient for Cust B"));

  // The rows of the form, the buttons at the bottom of the slot.
  EXPECT_EQ(in_panel("CreateRecipientNameBox"), QRectF(16, 52 + item("CreateRecipientNameBox")->y(), 368, 32));
  EXPECT_EQ(in_panel("CreateRecipientButtonRow"), QRectF(16, 432, 368, 32));
  EXPECT_EQ(in_panel("BackToListButton"), QRectF(16, 432, 180, 32));
  EXPECT_EQ(in_panel("CreateAndAssignButton"), QRectF(204, 432, 180, 32));
  EXPECT_EQ(text_of("CreateRecipientUrlHint"), QStringLiteral("Auto-filled from order"));
  EXPECT_EQ(color_of(item("CreateAndAssignButton")), QColor("#4a7cff"));
  hover(centre_of("CreateAndAssignButton"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(item("CreateAndAssignButton")) == QColor("#3a6aee"); }, 2000));
  hover(centre_of("BackToListButton"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(item("BackToListButton")) == QColor("#3a4060"); }, 2000));

  // Typing keeps the name.
  click_on("CreateRecipientNameInput");
  QTest::keyClick(root, Qt::Key_End);
  type("!");
  settle();
  EXPECT_NE(item("CreateRecipientForm"), nullptr);
  EXPECT_EQ(picker_text("picker_new_recipient_name"), QStringLiteral("Cust B!"));

  // Back to the list with its search; the name waits, and the entry brings
  // the card's name back.
  click_on("BackToListButton");
  ASSERT_NE(item("RecipientPickerDialog"), nullptr);
  EXPECT_EQ(text_of("PickerSearchInput"), QStringLiteral("xy"));
  EXPECT_NE(focused_name(), QStringLiteral("PickerSearchInput"));
  EXPECT_EQ(picker_text("picker_new_recipient_name"), QStringLiteral("Cust B!"));
  click_on("CreateRecipientEntry");
  EXPECT_EQ(text_of("CreateRecipientNameInput"), QStringLiteral("Cust B"));
  EXPECT_EQ(raised, (std::vector<std::string>{"search x", "search xy"}));
}

TEST_F(RecipientPicker, CreateAndAssignHandsOnTheNameAsTyped) {
  for (const char* name : {"Cust A", "", "  Eve  "}) {
    raised.clear();
    open_picker_for(0);
    type("q");
    click_on("CreateRecipientEntry");
    if (std::string_view(name) != "Cust A") {
      click_on("CreateRecipientNameInput");
      QTest::keyClick(root, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClick(root, Qt::Key_Delete);
      type(name);
    }
    click_on("CreateAndAssignButton");
    EXPECT_EQ(raised, (std::vector<std::string>{"search q", "create 0 [" + std::string(name) + "] closed"}));
    EXPECT_EQ(picker_text("picker_new_recipient_name"), QString());
    EXPECT_FALSE(state->property("picker_create_mode").toBool());
    EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
  }
}

TEST_F(RecipientPicker, EveryOpeningStartsFreshAfterAnEscapeClose) {
  std::vector<PickerRecipient> many;
  for (int i = 0; i < 20; ++i) many.push_back({"Person " + std::to_string(i), "p" + std::to_string(i)});
  open_picker_for(0);
  window->set_picker_recipients(many);
  settle();
  // Twenty rows fill the list's room and scroll; the entry stays at the bottom.
  EXPECT_EQ(in_panel("PickerList"), QRectF(16, 92, 368, 319));
  EXPECT_EQ(in_panel("CreateRecipientEntry"), QRectF(16, 428, 368, 36));
  QQuickItem* list = item("PickerList");
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  settle();
  EXPECT_GT(list->property("contentY").toDouble(), 300);

  // Escape in the name input is the close button: it dismisses the picker.
  type("ab");
  click_on("CreateRecipientEntry");
  click_on("CreateRecipientNameInput");
  QTest::keyClick(root, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(window->get_show_recipient_picker());
  EXPECT_FALSE(state->property("picker_create_mode").toBool());

  // The next card's picker: the list face, nothing typed, caret in the
  // search box, the list at its top, the application's full list.
  open_picker_for(1);
  window->set_picker_recipients(many);
  settle();
  ASSERT_NE(item("RecipientPickerDialog"), nullptr);
  EXPECT_EQ(text_of("PickerSearchInput"), QString());
  EXPECT_EQ(picker_text("picker_new_recipient_name"), QString());
  EXPECT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
  EXPECT_DOUBLE_EQ(item("PickerList")->property("contentY").toDouble(),
                   item("PickerList")->property("originY").toDouble());
  EXPECT_EQ(text_of("PickerTitle"), QStringLiteral("Pick Recipient for Cust B"));

  // Escape typed in the search box dismisses it as well.
  QTest::keyClick(root, Qt::Key_Escape);
  settle();
  EXPECT_FALSE(window->get_show_recipient_picker());
}

// A keyboard user picks as a pointer user does: Down from the search into
// the rows, Up and Down between them, Return picks; each Tab stop shows.
TEST_F(RecipientPicker, TheKeysPickARowAndEveryTabStopShows) {
  open_picker_for(1);
  window->set_picker_recipients({{"Ann", "ann"}, {"Bo", "bo"}, {"Cy", "cy"}});
  settle();
  // The row ringed as the one Return picks, or "" when no row is.
  const auto marked = [&] {
    std::string out;
    for (QQuickItem* row : items("RecipientPickerItem"))
      if (QQuickItem* mark = find_item(row, "RecipientPickerItemMark"); mark && mark->isVisible())
        out += (out.empty() ? "" : ",") + row->property("recipient_id").toString().toStdString();
    return out;
  };
  const auto in_list = [&] { return item("PickerList")->hasActiveFocus(); };
  ASSERT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
  EXPECT_EQ(marked(), "");

  const struct {
    Qt::Key key;
    bool in_list;
    const char* marked;
  } steps[] = {
      {Qt::Key_Down, true, "ann"}, {Qt::Key_Down, true, "bo"},  {Qt::Key_Down, true, "cy"},
      {Qt::Key_Down, true, "cy"},  {Qt::Key_Up, true, "bo"},    {Qt::Key_Up, true, "ann"},
      {Qt::Key_Up, false, ""},     {Qt::Key_Down, true, "ann"}, {Qt::Key_Down, true, "bo"},
  };
  for (const auto& step : steps) {
    key(step.key);
    SCOPED_TRACE(std::string(step.key == Qt::Key_Up ? "Up to " : "Down to ") + step.marked);
    EXPECT_EQ(in_list(), step.in_list);
    EXPECT_EQ(marked(), step.marked);
    if (!step.in_list) {
      EXPECT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
    }
  }
  EXPECT_TRUE(raised.empty());
  key(Qt::Key_Return);
  EXPECT_EQ(raised, (std::vector<std::string>{"assign 1 bo closed"}));

  // The tab order: the search (caret), the rows (the ring on the current
  // row), "Create New Recipient" (its ring), and round again.
  raised.clear();
  open_picker_for(1);
  window->set_picker_recipients({{"Ann", "ann"}, {"Bo", "bo"}});
  settle();
  const auto ring_lit = [&] {
    return item("CreateRecipientEntry-focus")
               ->property("border")
               .value<QObject*>()
               ->property("color")
               .value<QColor>() == QColor("#4a7cff");
  };
  key(Qt::Key_Tab);
  EXPECT_TRUE(in_list());
  EXPECT_EQ(marked(), "ann");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("CreateRecipientEntry-focus"));
  EXPECT_TRUE(ring_lit());
  EXPECT_EQ(marked(), "");
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
  shift_tab();
  EXPECT_EQ(focused_name(), QStringLiteral("CreateRecipientEntry-focus"));

  // Through the create face and "Back to List" by keys: the keys wait on
  // the entry that opened the form.
  key(Qt::Key_Return);
  ASSERT_NE(item("CreateRecipientForm"), nullptr);
  EXPECT_EQ(focused_name(), QStringLiteral("CreateRecipientNameInput"));
  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), QStringLiteral("BackToListButton-focus"));
  key(Qt::Key_Return);
  ASSERT_NE(item("RecipientPickerDialog"), nullptr);
  EXPECT_EQ(focused_name(), QStringLiteral("CreateRecipientEntry-focus"));
  EXPECT_TRUE(ring_lit());
  EXPECT_TRUE(raised.empty());

  // With no rows the list is no stop.
  window->set_picker_recipients({});
  settle();
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("PickerSearchInput"));
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("CreateRecipientEntry-focus"));
}

}  // namespace
}  // namespace mw::test
