// The recipient grid and the shipped-product tiles built from board rows.
#include "app/board/recipient_tiles.h"
#include "tests/app/board/card_factory.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

// Rows that carry a name and defaults otherwise, enough for the cases about order and position.
std::vector<CardData> rows_named(std::initializer_list<const char*> names) {
  std::vector<CardData> rows;
  for (const char* name : names) rows.push_back(CardData{.recipient_name = name});
  return rows;
}

// The part of a tile that layout decides. The defaulted comparison lets a whole expected grid be
// checked with one EXPECT_EQ.
struct Placed {
  std::string name;
  int row;
  int col;
  // Set on the first tile of a letter group only; the other tiles of the group leave it empty.
  std::string section;
  bool operator==(const Placed&) const = default;
};

std::vector<Placed> placed(const std::vector<RecipientTile>& tiles) {
  std::vector<Placed> out;
  for (const RecipientTile& t : tiles) out.push_back({t.name, t.grid_row, t.grid_col, t.section_letter});
  return out;
}

TEST(RecipientTiles, GroupsAndPositions) {
  struct Case {
    std::vector<CardData> rows;
    std::vector<Placed> tiles;
    // Counts heading rows as well as tile rows, so it is one more than the last tile's row index,
    // and 0 for an empty board.
    int row_count;
  };
  // Each letter group takes one heading row and then rows of five tiles. For bob, Andy and alice,
  // heading A is row 0, its tiles are in row 1, heading B is row 2 and bob is in row 3, which
  // makes 4 rows.
  const std::vector<Case> cases = {
      {{}, {}, 0},
      {rows_named({"bob", "Andy", "alice"}), {{"alice", 1, 0, "A"}, {"Andy", 1, 1, ""}, {"bob", 3, 0, "B"}}, 4},
      // Six of one letter wrap to a second row; the next heading follows it.
      {rows_named({"a1", "a2", "a3", "a4", "a5", "a6", "b"}),
       {{"a1", 1, 0, "A"},
        {"a2", 1, 1, ""},
        {"a3", 1, 2, ""},
        {"a4", 1, 3, ""},
        {"a5", 1, 4, ""},
        {"a6", 2, 0, ""},
        {"b", 4, 0, "B"}},
       5},
      // A full row already closed: only the heading row is added.
      {rows_named({"a1", "a2", "a3", "a4", "a5", "b"}),
       {{"a1", 1, 0, "A"}, {"a2", 1, 1, ""}, {"a3", 1, 2, ""}, {"a4", 1, 3, ""}, {"a5", 1, 4, ""}, {"b", 3, 0, "B"}},
       4},
      // A full last row needs no extra row.
      {rows_named({"a1", "a2", "a3", "a4", "a5"}),
       {{"a1", 1, 0, "A"}, {"a2", 1, 1, ""}, {"a3", 1, 2, ""}, {"a4", 1, 3, ""}, {"a5", 1, 4, ""}},
       2},
      // Case-folded duplicates keep the first form met; an empty name sorts first under "?".
      {rows_named({"Bob", "bob", ""}), {{"", 1, 0, "?"}, {"Bob", 3, 0, "B"}}, 4},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto [tiles, count] = build_recipient_tiles(test::shared_rows(cases[i].rows), {});
    EXPECT_EQ(placed(tiles), cases[i].tiles) << "case " << i;
    EXPECT_EQ(count, cases[i].row_count) << "case " << i;
  }
}

TEST(RecipientTiles, GroupLetters) {
  auto [tiles, count] =
      build_recipient_tiles(test::shared_rows(rows_named({"\xc3\xa9lise", "7up", "zed", "\xc3\x89mile"})), {});
  ASSERT_EQ(tiles.size(), 4u);
  // Sorted by lower-cased bytes: 7up, zed, émile / élise (equal first letters fold to é).
  EXPECT_EQ(tiles[0].initial, "7");
  EXPECT_EQ(tiles[1].initial, "Z");
  // Both names fold to the same first letter, so the next one decides: l comes before m. Folding
  // only a to z would put the capital first, as its second byte 0x89 is below 0xa9. Sorting
  // therefore folds more than the initial does.
  EXPECT_EQ(tiles[2].name, "\xc3\xa9lise");
  EXPECT_EQ(tiles[2].initial, "\xc3\xa9");  // no upper-casing outside a to z
  EXPECT_EQ(tiles[3].initial, "\xc3\x89");
}

TEST(RecipientTiles, FieldsFromTheFirstSourceRowAndDimming) {
  const Picture avatar{.path = "/cache/avatars/1.png", .version = 7};
  std::vector<CardData> rows = {
      CardData{.recipient_name = "Anna",
               .contact_secondary = "@anna",
               .email = "",
               .is_unassigned = true,
               .purpose_color = Argb{0xff112233},
               .avatar = avatar},
      CardData{.recipient_name = "Anna", .email = "second@x"},
      CardData{.recipient_name = "Bob", .contact_secondary = "@bob", .email = "bob@x"},
  };
  // The filter holds "anna" while the tile is "Anna". Names that differ in case share a tile but
  // do not match as a filter, so Anna stays undimmed and Bob is dimmed.
  auto [tiles, count] = build_recipient_tiles(test::shared_rows(rows), FilterSet{"Bob", "anna"});
  ASSERT_EQ(tiles.size(), 2u);
  // The first row's email is empty, so the contact line is shown. The second Anna row does have an
  // email, but it is not used to fill the gap.
  EXPECT_EQ(tiles[0].detail, "@anna");
  EXPECT_TRUE(tiles[0].has_avatar);
  EXPECT_EQ(tiles[0].avatar, avatar);
  EXPECT_TRUE(tiles[0].is_unassigned);
  EXPECT_EQ(tiles[0].purpose_color, (Argb{0xff112233}));
  EXPECT_FALSE(tiles[0].dimmed);  // exact comparison
  // With both present, the email wins over the contact line.
  EXPECT_EQ(tiles[1].detail, "bob@x");
  EXPECT_FALSE(tiles[1].has_avatar);
  EXPECT_TRUE(tiles[1].dimmed);
}

TEST(ShippedProductTiles, TrimmedFoldedSorted) {
  // "  Widget " and "widget" meet in one tile, which keeps the first form with its spaces trimmed.
  // The name made of spaces only gives no tile.
  std::vector<CardData> rows(2);
  rows[0].item_squares = {ItemSquare{.display_name = "  Widget "}, ItemSquare{.display_name = "   "},
                          ItemSquare{.display_name = "strap"}};
  rows[1].item_squares = {ItemSquare{.display_name = "widget"}, ItemSquare{.display_name = "Case"}};
  const std::vector<ProductTile> tiles = build_shipped_product_tiles(test::shared_rows(rows), FilterSet{"strap"});
  std::vector<std::string> names;
  for (const ProductTile& t : tiles) names.push_back(t.name);
  // The order ignores case: by plain bytes "Widget" would come before "strap".
  EXPECT_EQ(names, (std::vector<std::string>{"Case", "strap", "Widget"}));
  EXPECT_TRUE(tiles[1].dimmed);
  EXPECT_FALSE(tiles[0].dimmed || tiles[0].has_image || tiles[0].recipient_count != 0);
  EXPECT_EQ(tiles[0].product_id, "");
}

}  // namespace
}  // namespace mw
