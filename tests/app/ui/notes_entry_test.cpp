// Writing a note: the keys of the note input, the "Send" button, the text
// that is raised, and what a note that could not be stored leaves behind.
#include "tests/app/ui/notes_fixture.h"

namespace mw {
namespace {

using test::NotesPopupTest;

class NoteEntryTest : public NotesPopupTest {
 protected:
  // Opens card 0's editor and puts the focus into its input.
  void start_writing() {
    set_cards({card("c1")});
    open_notes();
    click_item("AddNoteButton");
    click_item("NoteInput");
  }
};

TEST_F(NoteEntryTest, KeysSendDiscardOrEditAsTheTableSays) {
  const struct {
    const char* name;
    std::function<void(NoteEntryTest&)> keys;
    std::vector<std::string> raised;
    bool editor_stays;
    const char* draft_after;
  } cases[] = {
      {"ctrl+enter sends",
       [](NoteEntryTest& t) {
         t.type("Boxed");
         t.key(Qt::Key_Return, Qt::ControlModifier);
       },
       {"card_post_note 0 Boxed @c1"},
       false,
       ""},
      {"enter and shift+enter break lines; spaces are kept",
       [](NoteEntryTest& t) {
         t.type(" a");
         t.key(Qt::Key_Return);
         t.type("b ");
         t.key(Qt::Key_Return, Qt::ShiftModifier);
         t.key(Qt::Key_Enter, Qt::ControlModifier | Qt::ShiftModifier);
       },
       {"card_post_note 0  a\nb \n @c1"},
       false,
       ""},
      {"blanks only are a note",
       [](NoteEntryTest& t) {
         t.type("  ");
         t.key(Qt::Key_Return, Qt::ControlModifier);
       },
       {"card_post_note 0    @c1"},
       false,
       ""},
      {"ctrl+enter on an empty input does nothing",
       [](NoteEntryTest& t) { t.key(Qt::Key_Return, Qt::ControlModifier); },
       {},
       true,
       ""},
      {"escape discards",
       [](NoteEntryTest& t) {
         t.type("draft");
         t.key(Qt::Key_Escape);
       },
       {},
       false,
       ""},
      {"send with an empty input does nothing", [](NoteEntryTest& t) { t.click_item("SendNoteButton"); }, {}, true, ""},
      {"send button sends",
       [](NoteEntryTest& t) {
         t.type("Label printed");
         t.click_item("SendNoteButton");
       },
       {"card_post_note 0 Label printed @c1"},
       false,
       ""},
  };
  for (const auto& c : cases) {
    start_writing();
    raised.clear();
    c.keys(*this);
    std::erase_if(raised, [](const std::string& line) { return line.starts_with("card_load_notes"); });
    EXPECT_EQ(raised, c.raised) << c.name;
    EXPECT_EQ(adding(), c.editor_stays) << c.name;
    EXPECT_EQ(item("NoteEditor") != nullptr, c.editor_stays) << c.name;
    EXPECT_EQ(draft().toStdString(), c.draft_after) << c.name;
    if (!c.editor_stays) {
      EXPECT_EQ(focused_name(), QStringLiteral("AddNoteButton-focus")) << c.name;
    }
    set_draft(0, false, "");
    key(Qt::Key_Escape);
  }
}

TEST_F(NoteEntryTest, AStoredNoteShowsAtOnceAndAFailedOneStaysInTheEditor) {
  bool store_works = true;
  window->on_card_post_note([&](int index, const std::string& text, const std::string&) {
    raised.push_back("card_post_note " + std::to_string(index) + " " + text);
    if (store_works) {  // the card shows every stored note, the new one included
      CardData row = window->get_cards().rows()[0];
      row.notes.push_back(note(text));
      window->set_cards({row});
    } else {  // what the handler does when the note could not be stored: no new note row
      window->set_toast_is_warning(true);
      window->set_toast_has_undo(false);
      window->set_toast_message("Note not saved: disk full");
      window->set_toast_visible(true);
    }
  });
  start_writing();
  type("First");
  key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(adding());
  EXPECT_EQ(item("NoNotesNotice"), nullptr);
  EXPECT_EQ(items("NoteBox").size(), 1u);

  // Twice in a row, so the second failure meets the first one's toast.
  store_works = false;
  for (const char* text : {"Second", "Third"}) {
    click_item("AddNoteButton");
    click_item("NoteInput");
    type(text);
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(adding()) << text;
    EXPECT_EQ(text_of(item("NoteInput")), QString::fromLatin1(text)) << text;
    set_draft(0, false, "");
    settle();
  }

  // A stored note while an earlier warning still shows closes the editor.
  store_works = true;
  click_item("AddNoteButton");
  click_item("NoteInput");
  type("Fourth");
  key(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(adding());
  EXPECT_EQ(draft(), QString());
}

TEST_F(NoteEntryTest, EachCardKeepsItsOwnDraft) {
  set_cards({card("c1"), card("c2")});
  open_notes(0);
  click_item("AddNoteButton");
  click_item("NoteInput");
  type("for one");
  open_notes(1);
  click_item("AddNoteButton");
  EXPECT_EQ(text_of(item("NoteInput")), QString());
  EXPECT_EQ(draft(0), QStringLiteral("for one"));
}

}  // namespace
}  // namespace mw
