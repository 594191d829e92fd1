// The window's key rules from a table of key presses.
#include <gtest/gtest.h>
#include <Qt>

#include "app/window/keys.h"

namespace mw {
namespace {

// One row per key press: text and focus go into key_action, expected is the answer, and what only
// labels the row when it fails.
struct KeyCase {
  const char* what;
  // UTF-8 bytes, so one press can be longer than one char: the accented letter is an e plus a
  // two-byte combining accent, three bytes in all, and still counts as a typed character.
  std::string text;
  KeyFocus focus;
  KeyAction expected;
};

TEST(WindowKeys, KeyHandlerRules) {
  const KeyCase cases[] = {
      {"up", std::string(key_text::up), KeyFocus::board, KeyAction::mode_switch_up},
      {"down", std::string(key_text::down), KeyFocus::board, KeyAction::mode_switch_down},
      {"escape", std::string(key_text::escape), KeyFocus::board, KeyAction::esc_pressed},
      {"home", std::string(key_text::home), KeyFocus::board, KeyAction::home_pressed},
      {"end", std::string(key_text::end), KeyFocus::board, KeyAction::end_pressed},
      {"f5", std::string(key_text::f5), KeyFocus::board, KeyAction::refresh_all},
      // The first six act wherever the focus is.
      {"up from the search input", std::string(key_text::up), KeyFocus::search_input, KeyAction::mode_switch_up},
      {"escape from the search input", std::string(key_text::escape), KeyFocus::search_input, KeyAction::esc_pressed},
      {"f5 from the search input", std::string(key_text::f5), KeyFocus::search_input, KeyAction::refresh_all},
      {"letter in the search input", "a", KeyFocus::search_input, KeyAction::not_accepted},
      // Another text field keeps its arrows and what it types; the rest
      // still acts.
      {"up in a sidebar editor", std::string(key_text::up), KeyFocus::text_field, KeyAction::not_accepted},
      {"down in a sidebar editor", std::string(key_text::down), KeyFocus::text_field, KeyAction::not_accepted},
      {"letter in a sidebar editor", "a", KeyFocus::text_field, KeyAction::not_accepted},
      {"escape from a sidebar editor", std::string(key_text::escape), KeyFocus::text_field, KeyAction::esc_pressed},
      {"f5 from a sidebar editor", std::string(key_text::f5), KeyFocus::text_field, KeyAction::refresh_all},
      {"letter", "a", KeyFocus::board, KeyAction::character_pressed},
      {"emoji", "\xF0\x9F\x91\x8D", KeyFocus::board, KeyAction::character_pressed},
      {"letter with accent", "e\xCC\x81", KeyFocus::board, KeyAction::character_pressed},
      {"tab", "\t", KeyFocus::board, KeyAction::not_accepted},
      {"return", "\n", KeyFocus::board, KeyAction::not_accepted},
      {"backspace", "\b", KeyFocus::board, KeyAction::not_accepted},
      {"delete", "\x7F", KeyFocus::board, KeyAction::not_accepted},
      {"shift", "\x10", KeyFocus::board, KeyAction::not_accepted},
      {"control", "\x11", KeyFocus::board, KeyAction::not_accepted},
      {"alt", "\x12", KeyFocus::board, KeyAction::not_accepted},
      {"meta", "\x17", KeyFocus::board, KeyAction::not_accepted},
      {"no text", "", KeyFocus::board, KeyAction::not_accepted},
      // Whole-text comparison: two code points match no special rule.
      {"escape and a letter",
       "\x1B"
       "a",
       KeyFocus::board, KeyAction::character_pressed},
      {"two tabs", "\t\t", KeyFocus::board, KeyAction::character_pressed},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run lists every
  // broken rule.
  for (const KeyCase& c : cases) {
    EXPECT_EQ(key_action(c.text, c.focus), c.expected) << c.what;
  }
}

// The step before the rules above: a Qt key code and its text become the text that key_action
// compares. Shift, for example, has no text in Qt, becomes "\x10" here, and that text is not
// accepted on the board.
TEST(WindowKeys, QtKeyEventsBecomeTheSystemsKeyTexts) {
  const struct {
    int key;
    // What the Qt event carries. It is empty for arrows and modifiers, where the result has to
    // come from the key code; for A it passes through unchanged, and for Return and Enter "\r"
    // turns into "\n".
    std::string qt_text;
    std::string expected;
  } cases[] = {
      {Qt::Key_Up, "", std::string(key_text::up)},
      {Qt::Key_Down, "", std::string(key_text::down)},
      {Qt::Key_Home, "", std::string(key_text::home)},
      {Qt::Key_End, "", std::string(key_text::end)},
      {Qt::Key_F5, "", std::string(key_text::f5)},
      {Qt::Key_Escape, "\x1B", "\x1B"},
      {Qt::Key_Return, "\r", "\n"},
      {Qt::Key_Enter, "\r", "\n"},
      {Qt::Key_Tab, "\t", "\t"},
      {Qt::Key_Backspace, "\b", "\b"},
      {Qt::Key_Delete, "\x7F", "\x7F"},
      {Qt::Key_Shift, "", "\x10"},
      {Qt::Key_Control, "", "\x11"},
      {Qt::Key_Alt, "", "\x12"},
      {Qt::Key_Meta, "", "\x17"},
      {Qt::Key_A, "a", "a"},
      // Keys the rules do not name type nothing.
      {Qt::Key_Left, "", ""},
      {Qt::Key_PageDown, "", ""},
  };
  // The key is streamed as a plain int, so a failing row shows the numeric Qt code and not the
  // enumerator's name.
  for (const auto& c : cases) EXPECT_EQ(key_event_text(c.key, c.qt_text), c.expected) << c.key;
}

// Shift+Tab as keyboards send it: X sends Backtab with Shift held, others
// Tab with Shift.
TEST(WindowKeys, TabStepsByKeyCodeWhateverShiftSays) {
  const struct {
    int key;
    bool shift;
    // Outranks both the key and Shift: with it set, a plain Tab and a Backtab with Shift each give
    // no step.
    bool other;
    TabStep expected;
  } cases[] = {
      {Qt::Key_Tab, false, false, TabStep::forward},  {Qt::Key_Backtab, true, false, TabStep::back},
      {Qt::Key_Backtab, false, false, TabStep::back}, {Qt::Key_Tab, true, false, TabStep::back},
      {Qt::Key_Tab, false, true, TabStep::none},      {Qt::Key_Backtab, true, true, TabStep::none},
      {Qt::Key_Return, false, false, TabStep::none},
  };
  // The two flags print as 0 or 1 directly behind the key code, so the last two digits of the
  // message are shift and other.
  for (const auto& c : cases) EXPECT_EQ(tab_step(c.key, c.shift, c.other), c.expected) << c.key << c.shift << c.other;
}

// The picker is asked about the key's text, not its Qt code. A letter and an arrow stand for the
// keys that must leave it open.
TEST(WindowKeys, PickerClosesOnEscapeOnly) {
  EXPECT_TRUE(picker_key_closes(key_text::escape));
  EXPECT_FALSE(picker_key_closes("a"));
  EXPECT_FALSE(picker_key_closes(key_text::up));
}

}  // namespace
}  // namespace mw
