// The header's search field: its focus and border, what each edit raises, the
// result count and the hint, and the focus functions the window calls.
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickWindow>

#include "app/window/style_palette.h"
#include "tests/app/shown_window.h"

namespace mw {
namespace {

// Expected while the input has the focus, whether or not it holds text.
const QColor kFocusedBorder("#4a7cff");
const QColor kIdleBorder("#3a4060");
// Window positions: the field sits at (60, 22), 974 x 32.
const QPointF kInputArea(60 + 40 + 100, 22 + 16);
// x 80 lies within the glyph's 72 to 92, left of the input, which starts at 100.
const QPointF kGlyph(60 + 20, 22 + 16);

// Search texts and Escape presses go into one list, so a single comparison checks their values,
// their order and that nothing else was raised.
class SearchField : public test::ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    window->on_search_changed([this](const std::string& text) { raised.push_back(text); });
    // A marker keeps Escape apart from the search texts, so no test should type this string.
    window->on_esc_pressed([this] { raised.push_back("<esc>"); });
  }
  QQuickItem* field() const { return item("SearchField"); }
  QQuickItem* input() const { return item("SearchInput"); }
  bool input_focused() const { return root->activeFocusItem() == input(); }
  // A QML border is a grouped property, an object of its own, so its colour takes two property
  // reads.
  QColor border() const { return field()->property("border").value<QObject*>()->property("color").value<QColor>(); }

  std::vector<std::string> raised;
};

TEST_F(SearchField, StartsWithGlyphAndHintAndNoCount) {
  EXPECT_EQ(geometry("SearchGlyph"), QRectF(72, 22, 20, 32));
  EXPECT_EQ(item("SearchGlyph")->property("text").toString(), QString::fromUtf8("\xF0\x9F\x94\x8D"));
  // The input ends at 100 + 922 = 1022, 12 px short of the field's right edge at 1034. It has this
  // full width only while no count is shown.
  EXPECT_EQ(geometry("SearchInput"), QRectF(100, 22, 922, 32));
  EXPECT_EQ(geometry("SearchPlaceholder"), QRectF(100, 22, 922, 32));
  QQuickItem* hint = item("SearchPlaceholderText");
  EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Search by name or item..."));
  EXPECT_DOUBLE_EQ(hint->x(), (922 - hint->width()) / 2);
  EXPECT_DOUBLE_EQ(hint->y(), (32 - hint->height()) / 2);
  EXPECT_EQ(item("SearchResultCount"), nullptr);
  EXPECT_EQ(border(), kIdleBorder);
  EXPECT_FALSE(window->get_text_input_focused());
  EXPECT_TRUE(raised.empty());
}

TEST_F(SearchField, HintClickFocusesTheEmptyInputWithoutRaising) {
  // The hint covers the same rectangle as the input, so this press has to reach the input through
  // it.
  click(kInputArea);
  EXPECT_TRUE(input_focused());
  EXPECT_TRUE(window->get_text_input_focused());
  EXPECT_EQ(border(), kFocusedBorder);
  EXPECT_EQ(item("SearchPlaceholder"), nullptr);
  EXPECT_EQ(item("SearchResultCount"), nullptr);
  EXPECT_EQ(window->get_search_text(), "");
  EXPECT_TRUE(raised.empty());
}

TEST_F(SearchField, EachEditRaisesTheWholeTextAndTheCountFollowsIt) {
  click(kInputArea);
  QTest::keyClick(root, Qt::Key_A);
  QTest::keyClick(root, Qt::Key_B);
  EXPECT_EQ(raised, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(window->get_search_text(), "ab");
  // The count takes 80 px and a gap of 8, so the input shrinks from 922 to 834. It ends at 934 and
  // the count starts at 942.
  EXPECT_EQ(geometry("SearchInput"), QRectF(100, 22, 834, 32));
  EXPECT_EQ(geometry("SearchResultCount"), QRectF(60 + 882, 22, 80, 32));

  // Return submits nothing and the field lets it pass to the window.
  QTest::keyClick(root, Qt::Key_Return);
  QTest::keyClick(root, Qt::Key_Backspace);
  QTest::keyClick(root, Qt::Key_Backspace);
  // Return adds no entry, while deleting the last character raises the empty text, which tells the
  // listener that the search was cleared.
  EXPECT_EQ(raised, (std::vector<std::string>{"a", "ab", "a", ""}));
  EXPECT_EQ(item("SearchResultCount"), nullptr);
  EXPECT_EQ(geometry("SearchInput").width(), 922);
  // Focused and empty: neither hint nor count until the focus goes.
  EXPECT_EQ(item("SearchPlaceholder"), nullptr);
  // The hint needs an empty text and an unfocused input, so it returns only once the focus has
  // moved to the key handler.
  window->reset_focus();
  EXPECT_NE(item("SearchPlaceholder"), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
}

TEST_F(SearchField, PasteRaisesTheWholeTextUntrimmed) {
  const QString text = QStringLiteral("  forty characters of pasted search text");
  // Guards the sample itself, whose two leading spaces count towards the 40.
  ASSERT_EQ(text.size(), 40);
  QGuiApplication::clipboard()->setText(text);
  click(kInputArea);
  QTest::keySequence(root, QKeySequence::Paste);
  // A paste is one edit: a single entry with the leading spaces kept, not one entry per character.
  EXPECT_EQ(raised, std::vector<std::string>{text.toStdString()});
  EXPECT_NE(item("SearchResultCount"), nullptr);
}

TEST_F(SearchField, EscapeInTheInputReachesTheWindow) {
  click(kInputArea);
  QTest::keyClick(root, Qt::Key_Escape);
  EXPECT_EQ(raised, std::vector<std::string>{"<esc>"});
}

TEST_F(SearchField, CountSaysResultOrResults) {
  // The count item exists only while there is text, so a text must be set before any count can be
  // read.
  window->set_search_text("x");
  const struct {
    int count;
    // Only exactly 1 takes the singular; zero and negative counts take the plural. 1500 is shown
    // without a thousands separator.
    const char* text;
  } cases[] = {{1, "1 result"}, {0, "0 results"}, {2, "2 results"}, {-3, "-3 results"}, {1500, "1500 results"}};
  for (const auto& c : cases) {
    window->set_search_result_count(c.count);
    QQuickItem* count = item("SearchResultCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->property("text").toString(), QString::fromLatin1(c.text)) << c.count;
  }
  // Many digits keep the 80 px box, right-aligned and whole.
  window->set_search_result_count(2147483647);
  // The largest 32-bit int gives the longest positive count, and the box must not grow, or it
  // would eat into the input.
  EXPECT_EQ(geometry("SearchResultCount").size(), QSizeF(80, 32));
  EXPECT_FALSE(item("SearchResultCount")->property("truncated").toBool());
}

TEST_F(SearchField, ProgramWritesShowWithoutRaising) {
  window->set_search_result_count(4);
  window->set_search_text("abc");
  EXPECT_EQ(input()->property("text").toString(), QStringLiteral("abc"));
  EXPECT_EQ(item("SearchPlaceholder"), nullptr);
  EXPECT_EQ(item("SearchResultCount")->property("text").toString(), QStringLiteral("4 results"));
  // Spaces count as text: the emptiness test does not trim, so the count stays until the text is
  // truly empty.
  window->set_search_text("   ");
  EXPECT_NE(item("SearchResultCount"), nullptr);
  window->set_search_text("");
  EXPECT_EQ(item("SearchResultCount"), nullptr);
  EXPECT_NE(item("SearchPlaceholder"), nullptr);
  // Only the user's edits raise the change. A handler may therefore write the text back without
  // calling itself again.
  EXPECT_TRUE(raised.empty());
}

TEST_F(SearchField, FocusPutsTheCaretAtTheEndAndClearFocusKeepsTheText) {
  window->set_search_text("abc");
  input()->forceActiveFocus();
  // Selects the text and then moves the focus away, so that focus_search has an old selection to
  // drop. Without it the empty selection checked below would prove nothing.
  QMetaObject::invokeMethod(input(), "selectAll");
  ASSERT_EQ(input()->property("selectedText").toString(), QStringLiteral("abc"));
  root->contentItem()->forceActiveFocus();
  window->focus_search();
  EXPECT_TRUE(input_focused());
  // The caret position equals the length of "abc", so typing continues after the existing text.
  EXPECT_EQ(input()->property("cursorPosition").toInt(), 3);
  EXPECT_EQ(input()->property("selectedText").toString(), QString());

  // Called by name through the meta-object, so renaming the function in QML breaks this only at
  // run time.
  QMetaObject::invokeMethod(field(), "clear_focus");
  EXPECT_FALSE(input_focused());
  EXPECT_FALSE(window->get_text_input_focused());
  EXPECT_EQ(border(), kIdleBorder);
  EXPECT_EQ(window->get_search_text(), "abc");
  EXPECT_NE(item("SearchResultCount"), nullptr);
  EXPECT_EQ(item("SearchPlaceholder"), nullptr);
  EXPECT_TRUE(raised.empty());
}

TEST_F(SearchField, ClickIntoATextFocusesItButTheGlyphDoesNot) {
  window->set_search_text("abc");
  click(kGlyph);
  EXPECT_FALSE(input_focused());
  click(kInputArea);
  EXPECT_TRUE(input_focused());
  EXPECT_EQ(border(), kFocusedBorder);
}

// A press in the header outside the input takes the focus from it, as a press
// anywhere else in the window does; the text stays.
TEST_F(SearchField, APressOnTheGlyphPaddingsOrCountTakesTheFocusFromTheInput) {
  // Both writes are needed for the count to be on screen; with an empty text the last press would
  // land on the input instead.
  window->set_search_text("abc");
  window->set_search_result_count(3);
  const struct {
    const char* name;
    QPointF at;
  } presses[] = {
      {"glyph", kGlyph},
      {"left padding", QPointF(60 + 6, 22 + 16)},
      {"right padding", QPointF(60 + 974 - 6, 22 + 16)},
      {"count", QPointF(60 + 974 - 40, 22 + 16)},
  };
  // Each round focuses the input again, because the press before it has just taken the focus away.
  // The assertion makes sure there is a focus to lose.
  for (const auto& press : presses) {
    click(kInputArea);
    ASSERT_TRUE(input_focused()) << press.name;
    click(press.at);
    EXPECT_FALSE(input_focused()) << press.name;
    // The focus must land on the key handler and not merely leave the input, so that later keys
    // still reach the window.
    EXPECT_EQ(root->activeFocusItem(), item("key-handler")) << press.name;
    EXPECT_EQ(border(), kIdleBorder) << press.name;
    EXPECT_EQ(window->get_search_text(), "abc") << press.name;
  }
  EXPECT_TRUE(raised.empty());
}

TEST_F(SearchField, SelectionUsesTheSchemeColour) {
  EXPECT_EQ(color_of(input(), "selectionColor"), QColor("#0078d4"));
  // Compared with the window's palette object and not a literal, so the check follows whatever
  // selection text colour the palette holds.
  EXPECT_EQ(color_of(input(), "selectedTextColor"), window->style_palette()->selection_text_color());
  EXPECT_EQ(color_of(input()), QColor("#e0e4f0"));
}

}  // namespace
}  // namespace mw
