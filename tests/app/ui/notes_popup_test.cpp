// A card's notes popup: its layout with and without notes, the note lines,
// and how Escape closes it.
#include "tests/app/ui/notes_fixture.h"

namespace mw {
namespace {

using test::NotesPopupTest;

TEST_F(NotesPopupTest, EmptyCardShowsTheNoticeUnderTheEntryRowWhichGrowsForTheEditor) {
  set_cards({card("c1")});
  open_notes();
  EXPECT_EQ(in_box("NoteEntrySlot"), QRectF(10, 10, 280, 30));
  EXPECT_EQ(in_box("AddNoteButton"), QRectF(10, 11, 280, 28));
  EXPECT_EQ(in_box("NotesListArea"), QRectF(10, 48, 280, 322));
  QQuickItem* notice = item("NoNotesNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(text_of(notice), QStringLiteral("No notes yet"));
  EXPECT_EQ(in_box(notice).topLeft(), QPointF(10, 58));
  EXPECT_EQ(notice->width(), 280);
  EXPECT_EQ(color_of(notice), QColor("#6b7590"));

  click_item("AddNoteButton");
  EXPECT_TRUE(adding());
  EXPECT_EQ(item("AddNoteButton"), nullptr);
  EXPECT_EQ(in_box("NoteEditor"), QRectF(10, 11, 280, 108));
  EXPECT_EQ(in_box("NoteInput"), QRectF(16, 17, 268, 70));
  EXPECT_EQ(in_box("SendNoteButton"), QRectF(10 + 218, 11 + 80, 56, 22));
  EXPECT_EQ(in_box("NotesListArea"), QRectF(10, 128, 280, 242));
  // The input has the caret at once: what is typed next is the note.
  EXPECT_EQ(focused_name(), QStringLiteral("NoteInput"));
  type("Boxed");
  EXPECT_EQ(draft(), QStringLiteral("Boxed"));
}

TEST_F(NotesPopupTest, NoteLinesStackNewestFirstWithAuthorAgeAndAHiddenDate) {
  const struct {
    CardNote note;
    const char* meta;  // author | age | date
  } cases[] = {
      {note("Packed and labelled", "ada", "just now", "2024-03-05T12:00:00"), "ada|just now|2024-03-05T12:00:00"},
      {note("Shipped", "You", "3d ago", "2024-03-02"), "You|3d ago|2024-03-02"},
      {note("Old", "You", "2022-01-01", "2022-01-01"), "You|2022-01-01|2022-01-01"},  // older than a year
      {note("Undated", "You", "", ""), "You||"},
  };
  std::vector<CardNote> notes;
  for (const auto& c : cases) notes.push_back(c.note);
  set_cards({card("c1", notes)});
  open_notes();
  EXPECT_EQ(item("NoNotesNotice"), nullptr);

  const std::vector<QQuickItem*> boxes = items("NoteBox");
  ASSERT_EQ(boxes.size(), std::size(cases));
  double next_y = 48 + 4;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    QQuickItem* line = boxes[i];
    const QRectF at = in_box(line);
    EXPECT_EQ(at.x(), 14) << i;
    EXPECT_EQ(at.y(), next_y) << i;
    EXPECT_EQ(at.width(), 272) << i;
    next_y += at.height() + 4;
    auto part = [&](const char* name) { return test::find_item(line, QString::fromLatin1(name)); };
    EXPECT_EQ(text_of(part("NoteContentText")).toStdString(), cases[i].note.content);
    const QString meta = text_of(part("NoteAuthorText")) + "|" + text_of(part("NoteRelativeTimeText")) + "|" +
                         text_of(part("NoteDateText"));
    EXPECT_EQ(meta.toStdString(), cases[i].meta);
    EXPECT_EQ(part("NoteDateText")->opacity(), 0) << i;
  }

  // Only the note under the pointer shows its date; the author stays put.
  QQuickItem* second = boxes[1];
  QQuickItem* author = test::find_item(second, QStringLiteral("NoteAuthorText"));
  const QPointF author_at = in_box(author).topLeft();
  EXPECT_TRUE(hover(second->mapToScene(QPointF(100, 5)).toPoint(),
                    [&] { return test::find_item(second, QStringLiteral("NoteDateText"))->opacity() == 1; }));
  EXPECT_EQ(test::find_item(boxes[0], QStringLiteral("NoteDateText"))->opacity(), 0);
  EXPECT_EQ(in_box(author).topLeft(), author_at);
}

TEST_F(NotesPopupTest, LongNotesWrapAndTheListScrollsWithinThePopup) {
  std::vector<CardNote> notes(12, note("A note that is long enough to need a second line inside the popup"));
  set_cards({card("c1", notes)});
  open_notes();
  QQuickItem* first = items("NoteBox").front();
  QQuickItem* content = test::find_item(first, QStringLiteral("NoteContentText"));
  EXPECT_EQ(content->width(), 260);
  EXPECT_GT(content->property("lineCount").toInt(), 1);
  EXPECT_EQ(first->height(),
            content->height() + 2 + test::find_item(first, QStringLiteral("NoteMetaLine"))->height() + 12);
  QQuickItem* list = item("NotesListColumn");
  EXPECT_TRUE(list->clipRect().isValid());
  EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
  EXPECT_EQ(in_box("NotesListArea").bottom(), 370);
}

TEST_F(NotesPopupTest, RefreshedNotesReplaceTheLinesWhileShown) {
  set_cards({card("c1")});
  open_notes();
  ASSERT_NE(item("NoNotesNotice"), nullptr);
  set_cards({card("c1", {note("Fetched from the issue")})});
  EXPECT_EQ(item("NoNotesNotice"), nullptr);
  ASSERT_EQ(items("NoteBox").size(), 1u);
}

TEST_F(NotesPopupTest, EscapeInThePopupClosesItAndLeavesTheEditorButKeepsTheDraft) {
  set_cards({card("c1")});
  open_notes();
  click_item("AddNoteButton");
  set_draft(0, true, "half a no");
  settle();
  // Off the input, whose own Escape would discard the draft.
  key(Qt::Key_Tab);
  ASSERT_EQ(focused_name(), QStringLiteral("SendNoteButton-focus"));
  // Another key leaves the popup open.
  key(Qt::Key_A);
  EXPECT_NE(popup(), nullptr);
  key(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }, 1000));
  EXPECT_FALSE(adding());
  EXPECT_EQ(draft(), QStringLiteral("half a no"));
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));

  // The next showing starts with the button; the editor brings the draft back.
  open_notes();
  ASSERT_NE(item("AddNoteButton"), nullptr);
  click_item("AddNoteButton");
  EXPECT_EQ(text_of(item("NoteInput")), QStringLiteral("half a no"));
}

TEST_F(NotesPopupTest, ClosingThePopupGivesTheKeysBackToTheWindowUnlessTheClickTookThem) {
  set_cards({card("c1")});
  open_notes();
  key(Qt::Key_Escape);
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
  open_notes();
  click(at(200, 100, 0));
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
  open_notes();
  click(QPoint(300, 38));  // the search field
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(focused_name(), QStringLiteral("SearchInput"));
}

// The popup stays inside the 760 px window: below a card of the first row,
// above one of the third, and against the window's bottom edge for the
// second, which has room on neither side.
TEST_F(NotesPopupTest, ThePopupOfACardInEachRowStaysInsideTheWindow) {
  std::vector<CardData> cards;
  for (int i = 0; i < 12; ++i) cards.push_back(card("c" + std::to_string(i), {note("one"), note("two")}));
  set_cards(std::move(cards));
  // The first tile of each row, top to bottom.
  std::vector<int> firsts;
  double last_top = -1;
  for (int i = 0; i < 12; ++i) {
    const double top = geometry(tile(i)).top();
    if (top > last_top + 1) firsts.push_back(i);
    last_top = std::max(last_top, top);
  }
  ASSERT_GE(firsts.size(), 3u);
  const struct {
    const char* row;
    const char* place;
  } rows[] = {{"first", "below"}, {"second", "bottom edge"}, {"third", "above"}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(rows[r].row);
    const int index = firsts[static_cast<std::size_t>(r)];
    const QRectF card_box = geometry(tile(index));
    ASSERT_LE(card_box.bottom(), 760);
    open_notes(index);
    ASSERT_NE(popup(index), nullptr);
    const QRectF box_rect = geometry(box());
    EXPECT_EQ(box_rect.size(), QSizeF(300, 380));
    EXPECT_GE(box_rect.top(), 0);
    EXPECT_LE(box_rect.bottom(), 760);
    const std::string_view place = rows[r].place;
    if (place == "below") {
      EXPECT_EQ(box_rect.top(), card_box.top() + 200);
    } else if (place == "above") {
      EXPECT_EQ(box_rect.bottom(), card_box.top() - 4);
    } else {
      EXPECT_EQ(box_rect.bottom(), 760);
    }
    key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup(index) == nullptr; }, 1000));
  }
}

// The note entry from the keyboard: the popup opens with the keys on
// "+ Add note", ringed, which Return opens; Tab in the editor goes on to
// "Send" instead of typing a tab, and Return there sends. The popup's key
// scope draws nothing and never holds the keys.
TEST_F(NotesPopupTest, TheKeysStartOnAddNoteAndTabMovesOnInTheEditor) {
  set_cards({card("c1")});
  open_notes();
  ASSERT_EQ(focused_name(), QStringLiteral("AddNoteButton-focus"));
  EXPECT_TRUE(ring_lit(item("AddNoteButton-focus")));
  // The only control: Tab and Shift+Tab stay on it.
  for (int i = 0; i < 2; ++i) {
    key(Qt::Key_Tab);
    EXPECT_EQ(focused_name(), QStringLiteral("AddNoteButton-focus"));
    shift_tab();
    EXPECT_EQ(focused_name(), QStringLiteral("AddNoteButton-focus"));
  }
  key(Qt::Key_Return);
  ASSERT_TRUE(adding());
  EXPECT_EQ(focused_name(), QStringLiteral("NoteInput"));
  type("Boxed");
  key(Qt::Key_Tab);
  EXPECT_EQ(draft(), QStringLiteral("Boxed"));
  EXPECT_EQ(focused_name(), QStringLiteral("SendNoteButton-focus"));
  EXPECT_TRUE(ring_lit(item("SendNoteButton-focus")));
  // The caret shows only where the keys are.
  const auto caret_shown = [&] { return item("NoteInput")->childItems().front()->isVisible(); };
  EXPECT_FALSE(caret_shown());
  shift_tab();
  EXPECT_EQ(focused_name(), QStringLiteral("NoteInput"));
  EXPECT_TRUE(caret_shown());
  shift_tab();
  EXPECT_EQ(focused_name(), QStringLiteral("SendNoteButton-focus"));
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("NoteInput"));
  key(Qt::Key_Tab);
  key(Qt::Key_Return);
  EXPECT_EQ(raised.back(), "card_post_note 0 Boxed @c1");
  EXPECT_FALSE(adding());
  // Back on the button that took its place, so Escape still closes.
  EXPECT_EQ(focused_name(), QStringLiteral("AddNoteButton-focus"));
  EXPECT_TRUE(ring_lit(item("AddNoteButton-focus")));
  key(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }, 1000));
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
}

// A popup closed by a click away while its editor was open comes back with
// the editor, and the caret in its input after the draft.
TEST_F(NotesPopupTest, APopupThatComesBackWithItsEditorOpensWithTheCaretInTheInput) {
  set_cards({card("c1")});
  open_notes();
  click_item("AddNoteButton");
  type("Half");
  click(at(200, 100, 0));
  ASSERT_EQ(popup(), nullptr);
  ASSERT_TRUE(adding());
  open_notes();
  EXPECT_EQ(focused_name(), QStringLiteral("NoteInput"));
  EXPECT_EQ(item("NoteInput")->property("cursorPosition").toInt(), 4);
  type("way");
  EXPECT_EQ(draft(), QStringLiteral("Halfway"));
  key(Qt::Key_Tab);
  EXPECT_EQ(focused_name(), QStringLiteral("SendNoteButton-focus"));
  key(Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return popup() == nullptr; }, 1000));
  EXPECT_EQ(focused_name(), QStringLiteral("key-handler"));
}

}  // namespace
}  // namespace mw
