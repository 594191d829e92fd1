/*
 * Translates key presses into the texts and actions the window's key handling works with, keeping
 * no state. A key becomes a fixed text when it is a special key, else the text Qt gave; the text
 * and the current focus then select an action. Tab steps are decided separately, from the key code
 * and modifiers.
 */
#include "app/window/keys.h"

#include <Qt>
#include <array>
#include <utility>

namespace mw {

std::string key_event_text(int qt_key, std::string_view qt_text) {
  static constexpr std::array<std::pair<int, std::string_view>, 15> special{{
      {Qt::Key_Up, key_text::up},
      {Qt::Key_Down, key_text::down},
      {Qt::Key_Home, key_text::home},
      {Qt::Key_End, key_text::end},
      {Qt::Key_F5, key_text::f5},
      {Qt::Key_Escape, key_text::escape},
      {Qt::Key_Tab, key_text::tab},
      {Qt::Key_Return, key_text::enter},
      {Qt::Key_Enter, key_text::enter},
      {Qt::Key_Backspace, key_text::backspace},
      {Qt::Key_Delete, key_text::del},
      {Qt::Key_Shift, key_text::shift},
      {Qt::Key_Control, key_text::control},
      {Qt::Key_Alt, key_text::alt},
      {Qt::Key_Meta, key_text::meta},
  }};
  // Searched before Qt's own text is used, so Return and the keypad's Enter give the same text
  // whatever Qt supplies.
  for (const auto& [key, text] : special) {
    if (key == qt_key) return std::string(text);
  }
  return std::string(qt_text);
}

KeyAction key_action(std::string_view text, KeyFocus focus) {
  // A field's arrows move in the field; switching the view would close its
  // editor and lose what was typed.
  const bool in_field = focus == KeyFocus::text_field;
  if (text == key_text::up) return in_field ? KeyAction::not_accepted : KeyAction::mode_switch_up;
  if (text == key_text::down) return in_field ? KeyAction::not_accepted : KeyAction::mode_switch_down;
  // Escape, Home, End and F5 are tested before the focus check below, so they act even while a
  // text field has the keys.
  if (text == key_text::escape) return KeyAction::esc_pressed;
  if (text == key_text::home) return KeyAction::home_pressed;
  if (text == key_text::end) return KeyAction::end_pressed;
  if (text == key_text::f5) return KeyAction::refresh_all;
  // Keys a text input lets pass must not be typed a second time.
  if (focus != KeyFocus::board) return KeyAction::not_accepted;
  for (std::string_view passes : {key_text::tab, key_text::enter, key_text::backspace, key_text::del, key_text::shift,
                                  key_text::control, key_text::alt, key_text::meta}) {
    if (text == passes) return KeyAction::not_accepted;
  }
  // A key with neither a table entry nor text of its own ends here as not accepted; on the board
  // "a" is a typed character.
  return text.empty() ? KeyAction::not_accepted : KeyAction::character_pressed;
}

TabStep tab_step(int qt_key, bool shift, bool other_modifier) {
  if (other_modifier) return TabStep::none;
  // Qt can report Shift+Tab as Backtab or as Tab with Shift held; both step back. Ctrl+Tab has
  // already left above as none.
  if (qt_key == Qt::Key_Backtab) return TabStep::back;
  if (qt_key == Qt::Key_Tab) return shift ? TabStep::back : TabStep::forward;
  return TabStep::none;
}

}  // namespace mw
