// The recipient grid of the by-recipient view: where the builder's tiles land
// in five columns under their letter headings, how a tile shows its row, the
// click, the empty notices, and that a long grid builds only what is shown.
#include "app/board/recipient_tiles.h"
#include "tests/app/board/test_support.h"
#include "tests/app/ui/recipients_fixture.h"

namespace mw::test {
namespace {

class RecipientGrid : public RecipientTest {
 protected:
  // The grid as the board refresh fills it from card rows.
  void show_grid(const std::vector<CardData>& cards, const FilterSet& dimmed = {}) {
    auto [tiles, row_count] = build_recipient_tiles(test::shared_rows(cards), dimmed);
    window->set_recipient_tiles(std::move(tiles));
    window->set_recipient_tiles_row_count(row_count);
    window->set_show_option_grid(true);
    window->set_show_recipient_grid(true);
    settle();
  }
  static std::vector<CardData> named(std::initializer_list<const char*> names) {
    std::vector<CardData> rows;
    for (const char* name : names) rows.push_back(CardData{.recipient_name = name});
    return rows;
  }
  QQuickItem* scroll() const { return item("RecipientTileScroll"); }
  // The tile titled `name`, or nullptr.
  QQuickItem* tile(const QString& name) const {
    for (QQuickItem* found : items("RecipientTileView"))
      if (find_item(found, "RecipientTileName")->property("text").toString() == name) return found;
    return nullptr;
  }
  QQuickItem* part(const QString& tile_name, const char* name) const {
    return find_item(tile(tile_name), QString::fromLatin1(name));
  }
  // A tile's place in the grid's scrolled content (list coordinates at the top).
  QRectF in_grid(const QString& name) const {
    QQuickItem* found = tile(name);
    if (!found) return {};
    const QPointF at = found->mapToItem(scroll(), QPointF(0, 0));
    return {at.x(), at.y() + scroll()->property("contentY").toDouble() - scroll()->property("originY").toDouble(),
            found->width(), found->height()};
  }
};

TEST_F(RecipientGrid, TilesSitInFiveColumnsUnderTheirLetters) {
  struct Tile {
    const char* name;
    int col;
    int row;
    const char* heading;
  };
  const struct {
    std::vector<CardData> cards;
    bool sidebar;
    std::vector<Tile> tiles;
    int row_count;
  } cases[] = {
      // Letter case folds: "bob" is Bob's second card; alice sorts first.
      {named({"Bob", "Zed", "alice", "bob"}), false, {{"alice", 0, 1, "A"}, {"Bob", 0, 3, "B"}, {"Zed", 0, 5, "Z"}}, 6},
      // Six of one letter wrap once; the next group's heading follows.
      {named({"a1", "a2", "a3", "a4", "a5", "a6", "b"}),
       true,
       {{"a1", 0, 1, "A"},
        {"a2", 1, 1, ""},
        {"a3", 2, 1, ""},
        {"a4", 3, 1, ""},
        {"a5", 4, 1, ""},
        {"a6", 0, 2, ""},
        {"b", 0, 4, "B"}},
       5},
      // An empty name is a "?" group of its own.
      {named({"", "Kim"}), false, {{"", 0, 1, "?"}, {"Kim", 0, 3, "K"}}, 4},
  };
  for (const auto& c : cases) {
    window->set_sidebar_visible(c.sidebar);
    show_grid(c.cards);
    const double width = c.sidebar ? 798 : 1128;
    const double tw = (width - 72) / 5;
    EXPECT_EQ(geometry("RecipientTilePanel"), QRectF(60, 72, width, 628));
    EXPECT_EQ(items("RecipientTileView").size(), c.tiles.size());
    EXPECT_DOUBLE_EQ(scroll()->property("contentHeight").toDouble(), c.row_count * 60 + 24);
    for (const Tile& t : c.tiles) {
      const QString name = QString::fromUtf8(t.name);
      SCOPED_TRACE(t.name);
      EXPECT_EQ(in_grid(name), QRectF(12 + t.col * (tw + 12), 12 + t.row * 60, tw, 52));
      QQuickItem* heading = part(name, "RecipientTileSubtitle");
      ASSERT_EQ(heading != nullptr, *t.heading != '\0');
      if (!heading) continue;
      EXPECT_EQ(heading->property("text").toString(), QString::fromUtf8(t.heading));
      EXPECT_EQ(heading->mapToItem(tile(name), QPointF(0, 0)), QPointF(4, -30));
      EXPECT_EQ(heading->height(), 18);
    }
  }
  // The widths of the table's two grids: 211.2 and 145.2.
  EXPECT_DOUBLE_EQ(tile("Kim")->width(), 211.2);
}

TEST_F(RecipientGrid, TileShowsItsRow) {
  QImage avatar(8, 8, QImage::Format_ARGB32);
  avatar.fill(Qt::red);
  show_grid({CardData{.recipient_name = "Ann",
                      .email = "ann@x",
                      .purpose_color = Argb{0xff10a050},
                      .avatar = test::picture_of(avatar)},
             CardData{.recipient_name = "Bea", .contact_secondary = "@bea", .purpose_color = Argb{0xff10a050}},
             CardData{.recipient_name = "Cust", .is_unassigned = true, .purpose_color = Argb{0xff10a050}},
             CardData{.recipient_name = "Dee"}},
            FilterSet{"Dee"});

  for (const char* name :
       {"RecipientTilePanel", "RecipientTileListFrame", "RecipientTileScroll", "RecipientTileView",
        "RecipientTileFrame", "RecipientTileSubtitle", "RecipientTileCard", "RecipientTileAvatarHalo",
        "RecipientTileAvatarDisc", "RecipientTileAvatarClip", "RecipientTileName", "RecipientTileTouch"})
    EXPECT_NE(item(name), nullptr) << name;

  // Picture or initial, never both; the contact line only with a contact.
  EXPECT_NE(part("Ann", "RecipientTileAvatarImage"), nullptr);
  EXPECT_EQ(part("Ann", "RecipientTileInitial"), nullptr);
  EXPECT_EQ(part("Ann", "RecipientTileDetail")->property("text").toString(), QStringLiteral("ann@x"));
  EXPECT_EQ(part("Bea", "RecipientTileAvatarImage"), nullptr);
  EXPECT_EQ(part("Bea", "RecipientTileInitial")->property("text").toString(), QStringLiteral("B"));
  EXPECT_EQ(part("Bea", "RecipientTileDetail")->property("text").toString(), QStringLiteral("@bea"));
  EXPECT_EQ(part("Cust", "RecipientTileDetail"), nullptr);
  EXPECT_EQ(part("Bea", "RecipientTileName")->mapToItem(tile("Bea"), QPointF(0, 0)), QPointF(56, 8));
  EXPECT_EQ(part("Bea", "RecipientTileDetail")->mapToItem(tile("Bea"), QPointF(0, 0)), QPointF(56, 28));
  EXPECT_DOUBLE_EQ(part("Bea", "RecipientTileName")->width(), 211.2 - 62);

  // The purpose ring and blue initial, or the orange scheme of an unassigned recipient.
  EXPECT_EQ(color_of(part("Bea", "RecipientTileAvatarHalo")), QColor(0x10, 0xa0, 0x50));
  EXPECT_EQ(color_of(part("Bea", "RecipientTileAvatarDisc")), QColor("#2a3560"));
  EXPECT_EQ(color_of(part("Bea", "RecipientTileInitial")), QColor("#7ea8ff"));
  EXPECT_EQ(color_of(part("Bea", "RecipientTileName")), QColor("#e0e4f0"));
  EXPECT_EQ(color_of(part("Cust", "RecipientTileAvatarHalo")), QColor("#1a1e2a"));
  EXPECT_EQ(color_of(part("Cust", "RecipientTileAvatarDisc")), QColor("#3a2a10"));
  EXPECT_EQ(color_of(part("Cust", "RecipientTileInitial")), QColor("#f0a030"));
  EXPECT_EQ(color_of(part("Cust", "RecipientTileName")), QColor("#f0a030"));

  EXPECT_EQ(tile("Dee")->opacity(), 0.5);
  EXPECT_EQ(tile("Cust")->opacity(), 1.0);

  // Selected only by the exact name; hover draws the border on the others.
  const auto look = [&](const char* name) {
    QQuickItem* card = part(QString::fromLatin1(name), "RecipientTileCard");
    return color_of(card).name() + " " +
           QString::number(card->property("border").value<QObject*>()->property("width").toInt());
  };
  window->set_sidebar_recipient_id("bea");
  settle();
  EXPECT_EQ(look("Bea"), QStringLiteral("#242838 0"));
  window->set_sidebar_recipient_id("Bea");
  settle();
  EXPECT_EQ(look("Bea"), QStringLiteral("#2a3050 1"));
  hover(part("Bea", "RecipientTileCard")->mapToScene(QPointF(20, 20)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile("Bea")->property("hovered").toBool(); }, 2000));
  EXPECT_EQ(look("Bea"), QStringLiteral("#2a3050 1"));
  hover(part("Dee", "RecipientTileCard")->mapToScene(QPointF(20, 20)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return tile("Dee")->property("hovered").toBool(); }, 2000));
  EXPECT_EQ(look("Dee"), QStringLiteral("#2d3348 1"));
  EXPECT_EQ(look("Ann"), QStringLiteral("#242838 0"));
}

TEST_F(RecipientGrid, AClickAnywhereOnATileRaisesItsNameOnce) {
  show_grid(named({"Ann", "Dee"}), FilterSet{"Dee"});
  click(part("Ann", "RecipientTileAvatarDisc")->mapToScene(QPointF(20, 20)));
  click(part("Dee", "RecipientTileName")->mapToScene(QPointF(5, 5)));      // dimmed still answers
  click(part("Ann", "RecipientTileSubtitle")->mapToScene(QPointF(3, 9)));  // the heading is not the tile
  EXPECT_EQ(raised, (std::vector<std::string>{"tile Ann", "tile Dee"}));

  // A row replaced in place: the tile reports the name it holds now.
  window->set_recipient_tiles({RecipientTile{.grid_col = 0, .grid_row = 1, .name = "Zoe", .section_letter = "Z"},
                               RecipientTile{.grid_col = 1, .grid_row = 1, .name = "Zak"}});
  settle();
  raised.clear();
  click(part("Zak", "RecipientTileCard")->mapToScene(QPointF(60, 20)));
  EXPECT_EQ(raised, std::vector<std::string>{"tile Zak"});
}

TEST_F(RecipientGrid, EmptyGridShowsOnlyItsNotice) {
  show_grid({});
  EXPECT_TRUE(items("RecipientTileView").empty());
  // The 24 px content centres the 60 px notice box on its own top.
  EXPECT_EQ(geometry("RecipientTileEmptyNotice"), QRectF(60, 72 - 18, 1128, 60));
  EXPECT_EQ(text_of("RecipientTileEmptyNotice"), QStringLiteral("No recipients match"));

  show_grid(named({"Ann"}));
  EXPECT_EQ(item("RecipientTileEmptyNotice"), nullptr);

  // The grid needs both flags; the product grid has the board area otherwise.
  window->set_show_recipient_grid(false);
  settle();
  EXPECT_EQ(item("RecipientTilePanel"), nullptr);
}

// While the archived-results footer shows, the grid ends above it as the
// card board does, and the footer's text stands on the board's colour.
TEST_F(RecipientGrid, TheGridEndsAboveTheArchivedResultsFooter) {
  std::vector<CardData> many;
  for (int i = 0; i < 60; ++i) many.push_back(CardData{.recipient_name = "Name " + std::to_string(100 + i)});
  show_grid(many);
  EXPECT_EQ(geometry(scroll()).bottom(), 72 + 628);
  window->set_hidden_archived_count(2);
  window->set_current_show_archived(false);
  settle();
  QQuickItem* footer = item("ArchivedHiddenFooter");
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(geometry(scroll()).bottom(), geometry(footer).top());
  QQuickItem* band = item("ArchivedHiddenBackground");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(color_of(band), QColor("#12151f"));
  EXPECT_TRUE(geometry(band).contains(geometry("ArchivedHiddenCount")));
  EXPECT_TRUE(geometry(band).contains(geometry("ArchivedShowButton")));
}

TEST_F(RecipientGrid, SearchNoticeOnlyOverAnEmptyCardBoard) {
  const struct {
    bool cards;
    const char* search;
    bool option_grid;
    bool shown;
  } cases[] = {
      {false, "zz", false, true}, {true, "zz", false, false}, {false, "", false, false}, {false, "zz", true, false}};
  for (const auto& c : cases) {
    window->set_cards(c.cards ? named({"Ann"}) : std::vector<CardData>{});
    window->set_search_text(c.search);
    window->set_show_option_grid(c.option_grid);
    settle();
    EXPECT_EQ(item("RecipientSearchEmptyText") != nullptr, c.shown) << c.cards << c.search << c.option_grid;
  }
  window->set_cards({});
  window->set_search_text("zz");
  window->set_show_option_grid(false);
  settle();
  EXPECT_EQ(text_of("RecipientSearchEmptyText"), QStringLiteral("No recipients match your search"));
  EXPECT_EQ(geometry("RecipientSearchEmptyBox").size(), QSizeF(1128, 60));
}

TEST_F(RecipientGrid, ALongGridBuildsOnlyTheTilesOnScreen) {
  std::vector<CardData> cards;
  for (int i = 0; i < 10000; ++i) cards.push_back(CardData{.recipient_name = "name " + std::to_string(100000 + i)});
  cards.push_back(CardData{.recipient_name = "zed"});
  show_grid(cards);
  const std::size_t built = items("RecipientTileView").size();
  EXPECT_GT(built, 40u);  // the first ten rows at least
  EXPECT_LT(built, 100u);

  // At the end: the last tiles on screen in their cells, still few built.
  // Scrolled to the end as a drag would, until the view's estimate of its
  // length has settled on the real one.
  for (int i = 0; i < 5; ++i) {
    scroll()->setProperty(
        "contentY", scroll()->property("originY").toDouble() + scroll()->property("contentHeight").toDouble() - 628);
    settle();
  }
  EXPECT_LT(items("RecipientTileView").size(), 100u);
  ASSERT_NE(tile("zed"), nullptr);
  ASSERT_NE(tile("name 109999"), nullptr);
  EXPECT_TRUE(QRectF(60, 72, 1128, 628).contains(geometry(tile("zed"))));
  EXPECT_EQ(geometry(tile("zed")).topLeft() - geometry(tile("name 109999")).topLeft(), QPointF(-4 * 223.2, 120));
  EXPECT_EQ(part("zed", "RecipientTileSubtitle")->property("text").toString(), QStringLiteral("Z"));
}

}  // namespace
}  // namespace mw::test
