#pragma once
// The window's key rules as pure functions. Qt reports special keys by key
// code with an empty or control text; `key_event_text` turns a Qt key event
// into the one-code-point texts the rules compare against, and `key_action`
// decides what a key press means. No Qt types, so both are tested from tables.

#include <string>
#include <string_view>

namespace mw {

// The texts of the special keys (UTF-8).
namespace key_text {
inline constexpr std::string_view up = "\xEF\x9C\x80";    // U+F700
inline constexpr std::string_view down = "\xEF\x9C\x81";  // U+F701
inline constexpr std::string_view home = "\xEF\x9C\xA9";  // U+F729
inline constexpr std::string_view end = "\xEF\x9C\xAB";   // U+F72B
inline constexpr std::string_view f5 = "\xEF\x9C\x88";    // U+F708
inline constexpr std::string_view escape = "\x1B";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view enter = "\n";
inline constexpr std::string_view backspace = "\b";
inline constexpr std::string_view del = "\x7F";
inline constexpr std::string_view shift = "\x10";
inline constexpr std::string_view control = "\x11";
inline constexpr std::string_view alt = "\x12";
inline constexpr std::string_view meta = "\x17";
}  // namespace key_text

enum class KeyAction {
  not_accepted,
  mode_switch_up,
  mode_switch_down,
  esc_pressed,
  home_pressed,  // scroll the board to the top first
  end_pressed,   // scroll the board to the bottom first
  refresh_all,
  character_pressed,
};

// The text of a key event: the special key's code point for the keys above
// (Qt key codes), otherwise the event's own text. Keys the rules do not name
// (left and right arrows, page keys) keep Qt's empty text and so type nothing.
std::string key_event_text(int qt_key, std::string_view qt_text);

// Where the keys are as a press reaches the window's key handler: on the
// board, in the search field's input, or in another text field (a sidebar
// editor, a serial entry), which keeps its arrows for itself.
enum class KeyFocus { board, search_input, text_field };

// The window's key handler: what a press with `text` does, given where the
// focus is.
KeyAction key_action(std::string_view text, KeyFocus focus);

// Which way a Tab key walks the focus. Shift+Tab comes as Backtab with
// Shift still held (X), or as Tab with Shift on some platforms; with Ctrl,
// Alt or Meta held a Tab is no focus move.
enum class TabStep { none, forward, back };
TabStep tab_step(int qt_key, bool shift, bool other_modifier);

// The picker's own key handler: only Escape closes it.
inline bool picker_key_closes(std::string_view text) { return text == key_text::escape; }

}  // namespace mw
