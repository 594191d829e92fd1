/*
 * Lets QML act on a card by its package id instead of a row number that may have gone stale. A
 * return resolves the key to the current row and raises the window's callback for it. Posting a
 * note passes row and key on, then judges success from the window's toast and the card's note
 * count. The rest places popups and words the empty board.
 */
#include "app/window/board_cards.h"

#include <algorithm>
#include <thread>

#include "app/board/empty_board.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"

namespace mw {
namespace {

// Notes of the first row with `key`: the row the notes handlers rewrite.
std::size_t note_count(const MainWindow& window, const std::string& key) {
  const auto& cards = window.get_cards();
  const CardData* row = cards.at(cards.position_of(key, &CardData::package_id));
  return row ? row->notes.size() : 0;
}

}  // namespace

BoardCards::BoardCards(MainWindow& window) : QObject(&window), window_(window) {}

QString BoardCards::key_at(int card_index) const {
  const CardData* row = window_.get_cards().at(card_index);
  return row ? QString::fromStdString(row->package_id) : QString();
}

int BoardCards::index_of(const QString& key, int opened_at) const {
  // The opened row is tried first, so of two rows with the same key the one the user opened wins.
  // With an empty key `opened_at` comes back unchecked.
  if (key.isEmpty() || key_at(opened_at) == key) return opened_at;
  return window_.get_cards().position_of(key.toStdString(), &CardData::package_id);
}

qreal BoardCards::popup_y(qreal tile_top, qreal below, qreal above, qreal popup_height, qreal window_height) const {
  if (tile_top + below + popup_height <= window_height) return below;
  if (tile_top + above >= 0) return above;
  // Neither place fits. With a tile at 50, a popup of 400 and a window of 300 this is max(-50,
  // -150) = -50: the popup starts at the window's top edge and its lower end is cut off.
  return std::max(-tile_top, window_height - popup_height - tile_top);
}

void BoardCards::warn_card_gone() { mw::warn_card_gone(WeakWindow(&window_, std::this_thread::get_id())); }

void BoardCards::start_return(const QString& key, int opened_at) {
  const int index = index_of(key, opened_at);
  if (index < 0)
    warn_card_gone();
  else
    window_.invoke_card_start_return(index);
}

bool BoardCards::post_note(int card_index, const QString& text, const QString& key) {
  const std::string card = (key.isEmpty() ? key_at(card_index) : key).toStdString();
  const std::size_t before = note_count(window_, card);
  window_.invoke_card_post_note(card_index, text.toStdString(), key.toStdString());
  // A stored note shows up in the card's rows at once; a warning toast and
  // no new row is the handler telling that nothing was stored.
  const bool warned = window_.get_toast_visible() && window_.get_toast_is_warning();
  // The toast may be left from an earlier action, so a grown count outweighs it: 2 notes before
  // and 3 after is a success even with a warning showing. Both are read straight after the
  // callback, so the handler must store the note before it returns.
  return !warned || note_count(window_, card) > before;
}

QString BoardCards::empty_message(bool filters_hide_all_cards, int connection_status) const {
  const std::string_view message = empty_board_message(filters_hide_all_cards, connection_status);
  // The length is passed because a string_view need not end in a null character.
  return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
}

}  // namespace mw
