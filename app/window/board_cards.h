#pragma once
// The board's card rows as the window's dialogs, card tiles and note entry
// reach them by a card's key. A dialog remembers the key of the card it was opened for and
// finds that card's current row when the user confirms, so rows that moved
// while it was shown never turn the action onto another card. It also words
// the board's empty state. QML reaches it
// as the singleton `BoardCards`. Owned by the MainWindow; UI thread only.

#include <QObject>
#include <QString>

namespace mw {

class MainWindow;

class BoardCards : public QObject {
  Q_OBJECT

 public:
  explicit BoardCards(MainWindow& window);

  // The key of the card at `card_index` in `cards`; empty when there is none.
  Q_INVOKABLE QString key_at(int card_index) const;
  // The row of the card with `key` now: `opened_at` while that row still
  // holds it (or the card has no key to follow), else the first row with the
  // key; -1 once the card has left the board.
  Q_INVOKABLE int index_of(const QString& key, int opened_at) const;

  // Tells the user that the card a dialog was opened for has left the board.
  Q_INVOKABLE void warn_card_gone();
  // Raises `card-start-return` for the card with `key` at its row now
  // (`index_of`), or warns as `warn_card_gone` once it has left the board:
  // whatever took its row is never returned.
  Q_INVOKABLE void start_return(const QString& key, int opened_at);

  // Raises `card-post-note` for the card with `key` (the row's card when
  // the key is empty). False when the note was not stored: the handler then
  // shows a warning and the card's notes gain no row.
  Q_INVOKABLE bool post_note(int card_index, const QString& text, const QString& key);

  // Where a card's popup opens, as its y relative to the tile whose top lies
  // at `tile_top` in a window `window_height` tall: at `below` when the
  // popup fits in the window there, else at `above` when it fits there, else
  // as near the bottom as keeps its top inside the window.
  Q_INVOKABLE qreal popup_y(qreal tile_top, qreal below, qreal above, qreal popup_height, qreal window_height) const;

  // What the board says while it shows no card (`empty_board_message`).
  Q_INVOKABLE QString empty_message(bool filters_hide_all_cards, int connection_status) const;

 private:
  MainWindow& window_;
};

}  // namespace mw
