// A card's menu and notes popup belong to the card they were opened for, not
// to the board row that showed it: an action goes out with that card's key,
// and a row that comes to hold another card (the board re-sorted in place)
// closes them, so nothing meant for one card reaches another.
#include "tests/app/ui/notes_fixture.h"

namespace mw {
namespace {

class CardResortTest : public test::NotesPopupTest {
 protected:
  static CardData card(std::string key, std::string name) {
    return CardData{.recipient_name = std::move(name),
                    .shopify_order_url = "https://admin.shopify.com/store/s1/orders/" + key,
                    .package_id = std::move(key)};
  }
  QObject* menu(int index = 0) { return tile(index)->property("menu_popup").value<QObject*>(); }
  void open_menu(int index = 0) { click(at(tile(index)->width() - 20, 18, index)); }
  // Writes a note on the card of tile 0 without sending it.
  void start_note(const char* text) {
    open_notes(0);
    click_item("AddNoteButton");
    click_item("NoteInput");
    type(text);
  }
  int open_popups() {
    int open = 0;
    for (QQuickItem* shown : test::card_tiles(*window)) {
      for (const char* name : {"CardActionsMenu", "CardNotesPopup"}) {
        for (QObject* found : shown->findChildren<QObject*>(QString::fromLatin1(name)))
          open += found->property("opened").toBool() ? 1 : 0;
      }
    }
    return open;
  }
};

TEST_F(CardResortTest, AnActionLandsOnTheCardItWasOpenedForOrNowhere) {
  const struct {
    const char* name;
    bool notes;
    bool resort;
    std::vector<std::string> raised;
  } cases[] = {
      {"menu", false, false, {"card_open_shopify_order 0 @a"}},
      {"menu, re-sorted under it", false, true, {}},
      {"notes", true, false, {"card_load_notes 0 @a", "card_post_note 0 for ann @a"}},
      {"notes, re-sorted under them", true, true, {"card_load_notes 0 @a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_cards({card("a", "Ann"), card("b", "Bo")});
    raised.clear();
    if (c.notes)
      start_note("for ann");
    else
      open_menu(0);
    ASSERT_EQ(open_popups(), 1);
    if (c.resort) {
      // Same size: the rows change in place and the tiles stay.
      QQuickItem* first = tile(0);
      set_cards({card("b", "Bo"), card("a", "Ann")});
      ASSERT_EQ(tile(0), first);
      EXPECT_TRUE(QTest::qWaitFor([&] { return open_popups() == 0; }, 1000));
      EXPECT_EQ(menu(0), nullptr);
      EXPECT_EQ(popup(0), nullptr);
    }
    // What the user does next: the entry, or Ctrl+Enter in the editor.
    if (c.notes)
      key(Qt::Key_Return, Qt::ControlModifier);
    else if (QQuickItem* entry = item("OpenOrderMenuItem"))
      click(entry->mapToScene(QPointF(20, 14)).toPoint());
    EXPECT_EQ(raised, c.raised);
    set_draft(c.resort ? 1 : 0, false, "");
    if (open_popups() > 0) key(Qt::Key_Escape);
  }
}

// A note being written stays with its card wherever the card goes, and no
// other card shows it.
TEST_F(CardResortTest, ADraftFollowsItsCard) {
  set_cards({card("a", "Ann"), card("b", "Bo")});
  start_note("for ann");
  click(at(200, 100, 1));  // outside: the popup closes, the editor stays chosen
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup(0) == nullptr; }, 1000));

  set_cards({card("b", "Bo"), card("a", "Ann")});
  EXPECT_EQ(std::make_pair(adding(0), draft(0)), std::make_pair(false, QString()));
  EXPECT_EQ(std::make_pair(adding(1), draft(1)), std::make_pair(true, QStringLiteral("for ann")));
  open_notes(0);
  EXPECT_NE(item("AddNoteButton"), nullptr);
  EXPECT_EQ(item("NoteInput"), nullptr);
  key(Qt::Key_Escape);

  // Off the board and back (a search that drops it): the tile is a new one,
  // the draft is the same.
  set_cards({card("b", "Bo")});
  set_cards({card("b", "Bo"), card("c", "Cy"), card("a", "Ann")});
  open_notes(2);
  EXPECT_EQ(text_of(item("NoteInput")), QStringLiteral("for ann"));
  key(Qt::Key_Escape);
}

}  // namespace
}  // namespace mw
