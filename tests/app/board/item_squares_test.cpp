// A card's item squares and item line, from its view model (with and without
// the local store) and from plain item texts.
#include "app/board/item_squares.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/remote/product_image_cache.h"
#include "service/db/repository.h"
#include "tests/app/board/card_factory.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

constexpr std::array<char, 8> kPngSignature = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

// The board only asks the installed check; this one reads the header as the
// window's does, without the window.
bool png_header(const Picture& picture) {
  std::ifstream in(picture.path, std::ios::binary);
  std::array<char, 8> head{};
  return in.read(head.data(), head.size()) && head == kPngSignature;
}

CardViewModel card(std::vector<std::string> names, std::vector<ProductRef> refs = {}) {
  CardViewModel vm = test::make_card("Anna", "Anna", "Packing", std::nullopt, std::move(names));
  vm.package_id = "Anna";
  vm.product_refs = board_product_refs(std::move(refs));
  return vm;
}

// The squares of the card, with what the store knows of its items when a
// repository is given.
CardData built(CardViewModel vm, SqliteRepository* repository = nullptr) {
  CardData row;
  row.item_squares = {ItemSquare{.display_name = "old"}};
  row.item_display_label = "old";
  if (repository) vm.item_facts = read_item_facts(vm, *repository);
  build_item_squares(row, vm);
  return row;
}

TEST(ItemSquares, ShortSerialAndColourSlot) {
  EXPECT_EQ(short_serial_label("ABCDEFGHIJKL"), "AB...IJKL");
  EXPECT_EQ(short_serial_label("ABCDEFGHI"), "ABCDEFGHI");
  EXPECT_EQ(short_serial_label("ABCDEFGHIJ"), "AB...GHIJ");
  EXPECT_EQ(short_serial_label(""), "");
  // Cut on character boundaries, never inside one.
  EXPECT_EQ(short_serial_label("\xc3\xa9\xc3\xa9xyz1234"), "\xc3\xa9\xc3\xa9...1234");
  EXPECT_EQ(square_color_index(""), 0);
  EXPECT_EQ(square_color_index("A"), 1);
  EXPECT_EQ(square_color_index("\xff\xff"), (255 * 2) % 8);  // bytes count unsigned
}

TEST(ItemSquares, WithoutRepository) {
  CardData row = built(card({}));
  EXPECT_TRUE(row.item_squares.empty());
  EXPECT_EQ(row.item_display_label, "");

  row = built(card({" Headset "}));
  ASSERT_EQ(row.item_squares.size(), 1u);
  const ItemSquare& square = row.item_squares[0];
  EXPECT_EQ(square.display_name, "Headset");
  EXPECT_EQ(square.product_name, "Headset");
  EXPECT_EQ(square.initials, "H");
  EXPECT_EQ(square.item_id, "Headset");
  EXPECT_FALSE(square.has_image || square.is_dimmed);
  EXPECT_EQ(square.image_url, "");
  EXPECT_EQ(row.item_display_label, "Headset");

  EXPECT_EQ(built(card({"Headset", "Strap", "Case"})).item_display_label, "Headset +2");

  // Three references, one name: every square is named after the first name,
  // and the references' serials are not shown without the store.
  row = built(card({"Headset"}, {{"p1", "S1", {}}, {"p2", "S2", {}}, {"p3", {}, {}}}));
  ASSERT_EQ(row.item_squares.size(), 3u);
  for (const ItemSquare& s : row.item_squares) {
    EXPECT_EQ(s.display_name, "Headset");
    EXPECT_EQ(s.serial_id, "");
  }
  EXPECT_EQ(row.item_display_label, "Headset +2");

  // References without any name: empty base text.
  row = built(card({}, {{"p1", {}, {}}, {"p2", {}, {}}}));
  EXPECT_EQ(row.item_squares[0].initials, "?");
  EXPECT_EQ(row.item_display_label, "2 items");
  EXPECT_EQ(built(card({}, {{"p1", {}, {}}})).item_display_label, "1 item");
}

class ItemSquaresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    ASSERT_TRUE(opened);
    repo = *opened;
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "hs", .name = "headset", .image_url = "https://x/hs.png"}));
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "st", .name = "Strap"}));
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Anna"}));
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Bob"}));
  }
  void unit(std::string serial, std::optional<std::string> card_id) {
    ASSERT_TRUE(repo->upsert_serial_instance(
        SerialInstance{.serial_id = serial, .product_id = "hs", .state = "Assigned", .assigned_card_id = card_id}));
  }

  test::TempEnv env;
  std::shared_ptr<SqliteRepository> repo;
};

TEST_F(ItemSquaresStore, NamesSerialsAndDimming) {
  unit("MINE000001", "Anna");
  unit("OTHER00001", "Bob");
  unit("LOOSE00001", std::nullopt);
  // Strap's unit of the same serial is on another card: it is not headset's.
  ASSERT_TRUE(repo->upsert_serial_instance(
      SerialInstance{.serial_id = "MINE000001", .product_id = "st", .state = "Assigned", .assigned_card_id = "Bob"}));
  const CardData row = built(card({}, {{"hs", "MINE000001", {}},
                                       {"hs", "OTHER00001", {}},
                                       {"hs", "LOOSE00001", {}},
                                       {"hs", "UNKNOWN", {}},
                                       {"gone", {}, {}},
                                       {"st", "MINE000001", {}}}),
                             repo.get());
  ASSERT_EQ(row.item_squares.size(), 6u);
  const auto& s = row.item_squares;
  EXPECT_FALSE(s[0].is_dimmed);
  EXPECT_TRUE(s[1].is_dimmed);   // assigned to another card
  EXPECT_TRUE(s[2].is_dimmed);   // assigned to no card
  EXPECT_FALSE(s[3].is_dimmed);  // no such unit
  EXPECT_EQ(s[0].display_name, "headset");
  EXPECT_EQ(s[0].product_name, "headset");
  EXPECT_EQ(s[0].initials, "H");
  EXPECT_EQ(s[0].serial_id, "MINE000001");
  EXPECT_EQ(s[0].product_id, "hs");
  EXPECT_EQ(s[0].item_id, "hs/MINE000001");
  EXPECT_EQ(s[5].item_id, "st/MINE000001");
  EXPECT_EQ(s[5].product_name, "Strap");
  EXPECT_TRUE(s[5].is_dimmed);
  EXPECT_EQ(s[0].serial_label, "MI...0001");
  EXPECT_EQ(s[0].image_url, "https://x/hs.png");
  EXPECT_FALSE(s[0].has_image);  // nothing cached yet
  // Unknown product and no names: an empty display name keyed by itself.
  EXPECT_EQ(s[4].display_name, "");
  EXPECT_EQ(s[4].initials, "?");
  EXPECT_EQ(s[4].image_url, "");
  EXPECT_EQ(row.item_display_label, "headset +5");
}

TEST_F(ItemSquaresStore, CachedImagesLoadByReferenceOrByName) {
  set_picture_check(&png_header);
  const std::filesystem::path dir = image_cache_dir().value();
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "hs.png").string();
  {
    std::ofstream out(file, std::ios::binary);
    out.write(kPngSignature.data(), kPngSignature.size());
    ASSERT_TRUE(out);
  }

  // By reference, and by name for a card without references.
  CardData row = built(card({"Headset"}, {{"hs", {}, {}}}), repo.get());
  EXPECT_TRUE(row.item_squares[0].has_image);
  EXPECT_EQ(row.item_squares[0].image.path, file);
  EXPECT_EQ(row.item_squares[0].display_name, "Headset");  // the card's own name wins
  EXPECT_EQ(row.item_squares[0].product_name, "headset");
  row = built(card({"headset"}), repo.get());
  EXPECT_TRUE(row.item_squares[0].has_image);
  EXPECT_EQ(row.item_squares[0].image_url, "https://x/hs.png");

  // A product without an image URL never shows one; an undecodable file
  // gives no image.
  row = built(card({"Strap"}), repo.get());
  EXPECT_FALSE(row.item_squares[0].has_image);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  row = built(card({"Headset"}, {{"hs", {}, {}}}), repo.get());
  EXPECT_FALSE(row.item_squares[0].has_image);
  EXPECT_TRUE(row.item_squares[0].image.empty());
  set_picture_check(nullptr);
}

TEST(CardItems, UnreferencedItemsAreTrimmedNames) {
  CardData row = built(card({"  big red box "}));
  ASSERT_EQ(row.item_squares.size(), 1u);
  EXPECT_EQ(row.item_squares[0].display_name, "big red box");
  EXPECT_EQ(row.item_squares[0].item_id, "big red box");
  EXPECT_EQ(row.item_squares[0].initials, "B");
  EXPECT_EQ(row.item_display_label, "big red box");

  row = built(card({"a", "b"}));
  EXPECT_EQ(row.item_display_label, "a +1");
  EXPECT_EQ(row.item_squares[1].initials, "B");
  EXPECT_TRUE(built(card({})).item_squares.empty());
  EXPECT_EQ(built(card({})).item_display_label, "");
}

TEST(CardItems, RemovingOneItemKeepsTheOthersAndClearingTakesAll) {
  CardViewModel vm = card({"Lens", "Lens", "Case"}, {{"P1", "S-1", "Lens"}, {"P1", "S-2", "Lens"}});
  vm.item_facts = {ItemFacts{.has_reference = true}, ItemFacts{.has_reference = true}};
  vm.set_active_item_id("S-2");
  EXPECT_TRUE(holds_item(vm, "P1/S-2"));
  EXPECT_TRUE(holds_unit(vm, "P1", "S-2"));
  // A unit's square goes by its product and serial.
  for (const char* not_held : {"Lens", "S-2", "P2/S-2"}) EXPECT_FALSE(holds_item(vm, not_held)) << not_held;
  EXPECT_FALSE(holds_unit(vm, "P2", "S-2"));

  EXPECT_FALSE(remove_item(vm, "P1/S-9"));
  EXPECT_FALSE(remove_item(vm, "S-1"));
  EXPECT_TRUE(remove_item(vm, "P1/S-1"));
  CardData row = built(vm);
  ASSERT_EQ(row.item_squares.size(), 2u);
  EXPECT_EQ(row.item_squares[0].serial_id, "S-2");
  EXPECT_EQ(row.item_squares[1].item_id, "Case");
  EXPECT_EQ(vm.active_item_id(), "S-2");

  EXPECT_TRUE(remove_item(vm, "Case"));
  EXPECT_TRUE(remove_item(vm, "P1/S-2"));
  EXPECT_EQ(vm.active_item_id(), "");  // nothing left on the card

  vm = card({"a", "b"});
  vm.set_active_item_id("a");
  clear_items(vm);
  EXPECT_TRUE(built(vm).item_squares.empty());
  EXPECT_EQ(built(vm).item_display_label, "");
  EXPECT_EQ(vm.active_item_id(), "");
}

}  // namespace
}  // namespace mw
