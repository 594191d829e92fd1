#pragma once
// A card's notes popup inside a shown window: cards with notes, the popup of
// one tile opened through its "i" button, element rectangles relative to the
// popup's box, and typing into whatever has the keyboard focus.

#include "tests/app/ui/card_tile_fixture.h"

namespace mw::test {

class NotesPopupTest : public CardTileTest {
 protected:
  static CardNote note(std::string content, std::string author = "You", std::string relative = "2h ago",
                       std::string date = "2024-03-05T10:00:00") {
    return CardNote{.author = std::move(author),
                    .content = std::move(content),
                    .date = std::move(date),
                    .relative_time = std::move(relative)};
  }
  static CardData card(std::string key, std::vector<CardNote> notes = {}) {
    return CardData{.recipient_name = "Ada Lovelace", .package_id = std::move(key), .notes = std::move(notes)};
  }

  // Opens the notes popup of tile `index`; the first card's popup is then
  // the one `item` finds first.
  void open_notes(int index = 0) {
    click(at(tile(index)->width() - 44, 18, index));
    settle();
  }
  QObject* popup(int index = 0) { return tile(index)->property("notes_popup").value<QObject*>(); }
  QQuickItem* box() { return item("NotesPopupBox"); }
  // An element's rectangle relative to the popup's box.
  QRectF in_box(QQuickItem* found) {
    if (!found || !box()) return {};
    return QRectF(found->mapToItem(box(), QPointF(0, 0)), found->size());
  }
  QRectF in_box(const char* name) { return in_box(item(name)); }

 public:  // also for the steps of case tables
  using ShownWindow::key;
  using ShownWindow::type;
  void click_item(const char* name) {
    QQuickItem* found = item(name);
    ASSERT_NE(found, nullptr) << name;
    click(found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint());
  }

 protected:
  QString focused_name() const {
    QQuickItem* focused = root->activeFocusItem();
    return focused ? focused->objectName() : QString();
  }
  bool adding(int index = 0) { return tile(index)->property("adding_note").toBool(); }
  QString draft(int index = 0) { return tile(index)->property("new_note_text").toString(); }
};

}  // namespace mw::test
