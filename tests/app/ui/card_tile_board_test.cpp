// The board-level parts: the empty board's message and the footer that
// counts hidden archived cards.
#include "tests/app/ui/card_tile_fixture.h"

namespace mw {
namespace {

using test::CardTileTest;

// The board starts without cards, so the message is there from the start and only the status
// changes between rows. Statuses 2, 3 and -1 share one text, which makes -1 the row for a value
// outside the 0 to 4 run.
TEST_F(CardTileTest, EmptyBoardSaysWhyFromTheConnectionStatus) {
  const struct {
    int status;
    const char* message;
  } cases[] = {{0, "Open Settings to connect your GitHub project"},
               {1, "Syncing..."},
               {2, "No orders to show"},
               {3, "No orders to show"},
               {4, "Connect Shopify to see orders"},
               {-1, "No orders to show"}};
  // Fetched once and read after each status change, so the message has to change its text in
  // place; an item built anew would leave this pointer stale.
  QQuickItem* message = item("BoardEmptyMessage");
  ASSERT_NE(message, nullptr);
  for (const auto& c : cases) {
    window->set_connection_status(c.status);
    settle();
    EXPECT_EQ(text_of(message), QString::fromLatin1(c.message)) << c.status;
  }
  // Cards there are, but the chips hide every one of them.
  window->set_filters_hide_all_cards(true);
  settle();
  // The status is still -1 from the last row, which alone would give "No orders to show", so the
  // filter flag has to win over the status.
  EXPECT_EQ(text_of(message), QStringLiteral("No cards match the filters"));
  window->set_filters_hide_all_cards(false);
  settle();
  EXPECT_EQ(color_of(message), QColor("#6b7590"));
  EXPECT_EQ(message->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
  EXPECT_EQ(message->property("verticalAlignment").toInt(), Qt::AlignVCenter);
}

TEST_F(CardTileTest, EmptyBoardFitsTheBoardAndGoesWithCardsSearchOrOptionGrid) {
  QQuickItem* state = item("BoardEmptyState");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->size(), QSizeF(1128, 628));
  window->set_sidebar_visible(true);
  window->set_show_filtered_breadcrumb(true);
  settle();
  // The sidebar and the breadcrumb together take 330 from the width (1128 to 798) and 32 from the
  // height (628 to 596).
  EXPECT_EQ(state->size(), QSizeF(798, 596));

  set_cards({CardData{}});
  EXPECT_EQ(item("BoardEmptyState"), nullptr);
  set_cards({});
  EXPECT_NE(item("BoardEmptyState"), nullptr);
  window->set_search_text("zz");
  settle();
  EXPECT_EQ(item("BoardEmptyState"), nullptr);
  window->set_search_text("");
  // The search is cleared first, so the option grid alone has to account for the missing message.
  window->set_show_option_grid(true);
  settle();
  EXPECT_EQ(item("BoardEmptyState"), nullptr);
}

// A footer needs both a count above zero and archived cards not being shown: 3 with showing on
// gives none, and neither does -2.
TEST_F(CardTileTest, FooterCountsHiddenArchivedCardsAndOffersToShowThem) {
  const struct {
    int count;
    bool showing;
    const char* text;  // nullptr: no footer
  } cases[] = {{0, false, nullptr},
               {-2, false, nullptr},
               {3, true, nullptr},
               {1, false, "1 archived results hidden"},
               {1000, false, "1000 archived results hidden"}};
  for (const auto& c : cases) {
    window->set_hidden_archived_count(c.count);
    window->set_current_show_archived(c.showing);
    settle();
    QQuickItem* footer = item("ArchivedHiddenFooter");
    if (!c.text) {
      EXPECT_EQ(footer, nullptr) << c.count;
      continue;
    }
    ASSERT_NE(footer, nullptr) << c.count;
    EXPECT_EQ(QRectF(test::window_pos(footer), footer->size()), QRectF(60, 664, 1128, 28));
    QQuickItem* text = item("ArchivedHiddenCount");
    QQuickItem* button = item("ArchivedShowButton");
    EXPECT_EQ(text_of(text), QString::fromLatin1(c.text));
    // Text and button are centred as a pair, 8 apart.
    const double w = text->implicitWidth();
    // With a text 140 wide the pair takes 140 + 8 + 44 = 192, so the text starts at (1128 - 192) /
    // 2 = 468 and the button at 468 + 140 + 8 = 616.
    EXPECT_DOUBLE_EQ(text->x(), (1128 - (w + 8 + 44)) / 2);
    EXPECT_DOUBLE_EQ(button->x(), text->x() + w + 8);
    EXPECT_EQ(text->y(), 6);
    EXPECT_EQ(button->size(), QSizeF(44, 20));
  }

  // This relies on the last row of the table leaving a footer on screen; a row without one added
  // at the end would leave no button to find.
  QQuickItem* button = item("ArchivedShowButton");
  EXPECT_EQ(color_of(button), QColor("#2d3348"));
  const QPoint centre = button->mapToScene(QPointF(22, 10)).toPoint();
  EXPECT_TRUE(hover(centre, [&] { return color_of(button) == QColor("#3d5bcc"); }));
  click(centre);
  EXPECT_EQ(raised, std::vector<std::string>{"toggle_show_archived"});
  // The click is checked by the callback it raises; the flag is then set by hand to show that the
  // footer goes with it.
  window->set_current_show_archived(true);
  settle();
  EXPECT_EQ(item("ArchivedHiddenFooter"), nullptr);
}

}  // namespace
}  // namespace mw
