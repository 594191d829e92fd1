#pragma once
// A shown window with card rows, and lookups of one tile's elements, for the
// card tile's tests. Every window callback a card can raise is recorded as
// one line ("card_refresh 3"), ending in the card's key when the tile gave
// one ("card_refresh 3 @c7").

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "tests/app/shown_window.h"

namespace mw::test {

class CardTileTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    record_callbacks();
  }

  void set_cards(std::vector<CardData> rows) {
    window->set_cards(std::move(rows));
    settle();
  }

  // The tile of row `index`, or nullptr.
  QQuickItem* tile(int index = 0) {
    for (QQuickItem* found : card_tiles(*window)) {
      if (found->property("card_index").toInt() == index) return found;
    }
    return nullptr;
  }
  QQuickItem* part(const char* name, int index = 0) { return find_item(tile(index), QString::fromLatin1(name)); }
  // An element's rectangle relative to the top-left corner of its tile.
  QRectF in_tile(const char* name, int index = 0) {
    QQuickItem* found = part(name, index);
    if (!found) return {};
    return QRectF(found->mapToItem(tile(index), QPointF(0, 0)), QSizeF(found->width(), found->height()));
  }
  // A point given relative to a tile, in window coordinates.
  QPoint at(double x, double y, int index = 0) { return tile(index)->mapToScene(QPointF(x, y)).toPoint(); }

  void click(QPoint point) {
    QTest::mouseClick(root, Qt::LeftButton, {}, point);
    settle();
  }
  // Moves the pointer and waits for `ready`.
  template <typename Ready>
  bool hover(QPoint point, Ready ready) {
    QTest::mouseMove(root, point);
    return QTest::qWaitFor(ready, 1000);
  }

  static QString text_of(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

  // Sets the note being written on the card of tile `index`, as the notes
  // popup does.
  void set_draft(int index, bool adding, const char* text) {
    QMetaObject::invokeMethod(state, "set_note_draft", Q_ARG(QVariant, tile(index)->property("card_key")),
                              Q_ARG(QVariant, adding), Q_ARG(QVariant, QString::fromUtf8(text)));
  }

  std::vector<std::string> raised;

 private:
  static std::string keyed(const std::string& key) { return key.empty() ? "" : " @" + key; }
  void record_callbacks() {
    auto with_index = [this](const char* name) {
      return [this, name](int index, const std::string& key) {
        raised.push_back(std::string(name) + " " + std::to_string(index) + keyed(key));
      };
    };
    window->on_card_add_item(with_index("card_add_item"));
    window->on_card_archive(with_index("card_archive"));
    window->on_card_archive_now(with_index("card_archive_now"));
    window->on_card_unarchive(with_index("card_unarchive"));
    window->on_card_refresh(with_index("card_refresh"));
    window->on_card_copy_email(with_index("card_copy_email"));
    window->on_card_load_notes(with_index("card_load_notes"));
    window->on_card_open_discord_dm(with_index("card_open_discord_dm"));
    window->on_card_open_github_issue(with_index("card_open_github_issue"));
    window->on_card_open_shopify_customer(with_index("card_open_shopify_customer"));
    window->on_card_open_shopify_order(with_index("card_open_shopify_order"));
    window->on_card_view_warning(with_index("card_view_warning"));
    window->on_pick_recipient_clicked(with_index("pick_recipient_clicked"));
    window->on_card_start_return([this](int index) { raised.push_back("card_start_return " + std::to_string(index)); });
    window->on_card_jump_to_recipient(
        [this](const std::string& id) { raised.push_back("card_jump_to_recipient " + id); });
    window->on_card_post_note([this](int index, const std::string& text, const std::string& key) {
      raised.push_back("card_post_note " + std::to_string(index) + " " + text + keyed(key));
    });
    window->on_card_item_clicked([this](int index, const std::string& id, const std::string& key) {
      raised.push_back("card_item_clicked " + std::to_string(index) + " " + id + keyed(key));
    });
    window->on_toggle_show_archived([this] { raised.push_back("toggle_show_archived"); });
  }
};

}  // namespace mw::test
