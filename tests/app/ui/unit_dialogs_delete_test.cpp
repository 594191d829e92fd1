// The delete-item dialog: its wording and optional lines, its layout, what
// each click does, and the card and item it confirms.
#include "tests/app/ui/unit_dialogs_fixture.h"

namespace mw {
namespace {

using test::UnitDialogTest;

// The ids become squares in the order given, so a position in the list is the item index the
// dialog later reports: in {"SN-1", "Lens"} the Lens is item 1.
CardData card(std::string key, std::vector<std::string> items) {
  CardData row{.recipient_name = "Ada Lovelace", .package_id = std::move(key)};
  for (std::string& id : items) row.item_squares.push_back(ItemSquare{.item_id = std::move(id)});
  return row;
}

TEST_F(UnitDialogTest, WordingAndLinesFollowTheSerialAndTheOtherCard) {
  const struct {
    const char* serial;
    const char* assigned_to;
    const char* message;
    std::vector<std::string> lines;  // the cells between the title and the spacer
  } cases[] = {
      {"", "", "Delete from Ada Lovelace?", {}},
      {"SN-4", "", "Currently not assigned to Ada Lovelace.\n\nDelete from this card?", {"SN-4"}},
      {"", "card-9", "Delete from Ada Lovelace?", {"Assigned to: card-9"}},
      {"SN-4",
       "card-9",
       "Currently not assigned to Ada Lovelace.\n\nDelete from this card?",
       {"SN-4", "Assigned to: card-9"}},
      {" ", "", "Currently not assigned to Ada Lovelace.\n\nDelete from this card?", {" "}},  // blanks count
  };
  // Each round starts from a closed dialog and sets every text anew, so an empty serial or card
  // also proves that nothing of the round before stays on show.
  for (const auto& c : cases) {
    open_delete_dialog("Lens Kit", c.serial, c.assigned_to, 0, 0);
    EXPECT_EQ(text_of("delete-title"), QStringLiteral("Lens Kit"));
    EXPECT_EQ(text_of("delete-message").toStdString(), c.message) << c.serial << c.assigned_to;
    std::vector<std::string> lines;
    // The bottom edge of the last cell found so far. Each cell has to start 8 px under it, so the
    // gaps are checked without fixing any text height.
    double below = in("delete-panel", "delete-title").bottom();
    for (const char* name : {"DeleteDialogDetailLine", "AssignedToLine"}) {
      // A line without a value has no element at all. Skipping it leaves the edge where it was, so
      // an absent line must not leave a double gap: with neither line the spacer starts 8 px under
      // the title.
      if (!item(name)) continue;
      lines.push_back(text_of(name).toStdString());
      EXPECT_EQ(in("delete-panel", name).top(), below + 8) << name;
      below = in("delete-panel", name).bottom();
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(in("delete-panel", "delete-spacer").top(), below + 8);
    if (item("DeleteDialogDetailLine")) {
      EXPECT_EQ(color_of(item("DeleteDialogDetailLine")), QColor("#8a92a8"));
    }
    if (item("AssignedToLine")) {
      EXPECT_EQ(color_of(item("AssignedToLine")), QColor("#c0c8da"));
    }
    window->set_delete_modal_open(false);
    settle();
  }
}

TEST_F(UnitDialogTest, PanelContentIsCentredWithFixedButtons) {
  open_delete_dialog("Lens Kit", "", "", 0, 0);
  EXPECT_EQ(geometry("delete-backdrop"), QRectF(0, 0, 1200, 760));
  // Centred in the window: (1200 - 340) / 2 = 430 and (760 - 200) / 2 = 280.
  EXPECT_EQ(geometry("delete-panel"), QRectF(430, 280, 340, 200));
  const QRectF title = in("delete-panel", "delete-title");
  const QRectF row = in("delete-panel", "delete-button-row");
  EXPECT_EQ(title.left(), 16);
  EXPECT_EQ(title.width(), 308);
  // The free space above the title equals that below the buttons once the 16 px margins are taken
  // off, so the column is centred vertically whatever its height.
  EXPECT_DOUBLE_EQ(title.top() - 16, 200 - 16 - row.bottom());
  // Two 80 px buttons and a 12 px gap take 172 px, which leaves (340 - 172) / 2 = 84 on either
  // side; the second button starts at 84 + 80 + 12 = 176.
  EXPECT_EQ(in("delete-panel", "delete-confirm-button"), QRectF(84, row.top(), 80, 32));
  EXPECT_EQ(in("delete-panel", "delete-cancel-button"), QRectF(176, row.top(), 80, 32));
  EXPECT_EQ(text_of("delete-confirm-label"), QStringLiteral("OK"));
  EXPECT_EQ(color_of(item("delete-confirm-button")), QColor("#c62828"));
  EXPECT_EQ(color_of(item("delete-cancel-button")).alpha(), 0);
  QQuickItem* ok = item("delete-confirm-touch");
  hover(ok->mapToScene(QPointF(40, 16)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(item("delete-confirm-button")) == QColor("#ef5350"); }, 1000));
  QQuickItem* cancel = item("delete-cancel-touch");
  hover(cancel->mapToScene(QPointF(40, 16)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(item("delete-cancel-button")) == QColor("#2d3348"); }, 1000));
  EXPECT_EQ(color_of(item("delete-confirm-button")), QColor("#c62828"));
}

// The title is one line inside the panel's column whatever the product's
// name: a name longer than the column ends in an ellipsis, and the pointer
// resting on it shows the whole name; a short one is not cut.
TEST_F(UnitDialogTest, ALongTitleEndsInAnEllipsisInsideThePanel) {
  const std::string long_name = "Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND A CASE";
  // The item's id serves as the title here, so the long name reaches the dialog by way of a real
  // click on the board.
  window->on_card_item_clicked([this](int index, const std::string& id, const std::string&) {
    window->set_delete_modal_title(id);
    window->set_delete_modal_card_name("Bea Lindqvist");
    window->set_delete_modal_card_index(index);
    window->set_delete_modal_item_index(0);
    window->set_delete_modal_open(true);
  });
  for (const std::string& name : {long_name, std::string("Lens Kit")}) {
    SCOPED_TRACE(name);
    window->set_cards({card("c1", {name})});
    settle();
    QQuickItem* tile = item("CardTile");
    ASSERT_NE(tile, nullptr);
    click(tile->mapToScene(QPointF(12 + 26, 102 + 40)));
    settle();
    QQuickItem* title = item("delete-title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(text_of("delete-title").toStdString(), name);
    const bool cut = name == long_name;
    EXPECT_EQ(title->property("truncated").toBool(), cut);
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    // What is drawn: the text's own width, centred in the 308 px column.
    const double drawn = title->property("contentWidth").toDouble();
    const QRectF column = in("delete-panel", "delete-title");
    // The title element is 308 px wide even if its text overflows, so the drawn width is what has
    // to be measured. Around the column's centre at 170, a full 308 px reaches from 16 to 324,
    // exactly the panel's margins.
    EXPECT_LE(drawn, 308);
    EXPECT_GE(column.center().x() - drawn / 2, 16);
    EXPECT_LE(column.center().x() + drawn / 2, 340 - 16);
    EXPECT_EQ(tip_shows(title), cut);
    click_item("delete-cancel-touch");
    // The backdrop covers the whole window, so a dialog left open would keep the next round's
    // click from the tile.
    ASSERT_FALSE(window->get_delete_modal_open());
  }
}

TEST_F(UnitDialogTest, OkConfirmsAfterClosingAndEveryOtherClickOnlyCloses) {
  window->set_cards({card("c1", {"SN-1", "Lens"}), card("c2", {"Case"})});
  const struct {
    const char* click;  // nullptr: the dimmed window
    const char* raised;
  } cases[] = {
      {"delete-confirm-touch", "delete 0 1"},
      {"delete-cancel-touch", nullptr},
      {nullptr, nullptr},
      {"delete-title", nullptr},
      {"delete-message", nullptr},
      {"delete-spacer", nullptr},
  };
  for (const auto& c : cases) {
    raised.clear();
    open_delete_dialog("Lens", "", "", 0, 1);
    // Without a name the click lands at (100, 700), outside the panel's 430 to 770 by 280 to 480.
    click_item_or(c.click, QPointF(100, 700));
    const char* what = c.click ? c.click : "backdrop";
    EXPECT_EQ(raised, c.raised ? std::vector<std::string>{c.raised} : std::vector<std::string>{}) << what;
    EXPECT_FALSE(window->get_delete_modal_open()) << what;
    EXPECT_EQ(item("DeleteItemDialog"), nullptr) << what;
    EXPECT_EQ(window->get_delete_modal_card_index(), 0) << what;  // left as the application set it
  }
}

// The application follows the card and item by the keys it recorded when
// it opened the dialog; OK hands back the indices it was opened with, also
// when the board has moved since.
TEST_F(UnitDialogTest, OkHandsBackTheIndicesTheDialogWasOpenedWith) {
  window->set_cards({card("c1", {"A"}), card("c2", {"SN-1", "Lens", "Case"})});
  open_delete_dialog("Lens", "", "", 1, 1);
  // The Lens is now item 0 of card 0, and there is no card 1 any more, yet the expected answer
  // stays 1 1.
  window->set_cards({card("c2", {"Lens", "SN-1", "Case"})});
  click_item("delete-confirm-touch");
  EXPECT_EQ(raised, std::vector<std::string>{"delete 1 1"});
  EXPECT_FALSE(window->get_delete_modal_open());
}

TEST_F(UnitDialogTest, ClickingAnItemSquareOpensTheDialogTheApplicationPicks) {
  // What the application does for a unit of this card, and for any other item.
  window->on_card_item_clicked([this](int index, const std::string& id, const std::string&) {
    if (id.starts_with("SN-")) {
      window->set_state_modal_serial(id);
      window->set_state_modal_unit_assigned(true);
      window->set_state_modal_offer_unassign(true);
      window->set_state_modal_visible(true);
    } else {
      window->set_delete_modal_title(id);
      window->set_delete_modal_card_index(index);
      // The callback passes the card's index and the item's id but no item index, so the Lens's
      // position on this card is fixed here.
      window->set_delete_modal_item_index(1);
      window->set_delete_modal_open(true);
    }
  });
  window->set_cards({card("c1", {"SN-1", "Lens"})});
  settle();
  QQuickItem* tile = item("CardTile");
  ASSERT_NE(tile, nullptr);
  // The middle height of the squares' row; the second square is clicked 58 px further right, at x
  // = 96 instead of 38.
  click(tile->mapToScene(QPointF(12 + 26, 102 + 40)));
  settle();
  EXPECT_EQ(text_of("title-text"), QStringLiteral("Change state: SN-1"));
  EXPECT_NE(item("unassign-row"), nullptr);
  click_item("cancel-touch");
  click(tile->mapToScene(QPointF(12 + 58 + 26, 102 + 40)));
  settle();
  EXPECT_EQ(text_of("delete-title"), QStringLiteral("Lens"));
  click_item("delete-confirm-touch");
  // A single entry for both dialogs: cancelling the state dialog has raised nothing.
  EXPECT_EQ(raised, std::vector<std::string>{"delete 0 1"});
}

}  // namespace
}  // namespace mw
