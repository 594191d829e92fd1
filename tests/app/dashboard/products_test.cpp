// The catalogue side of the dashboard without a window: product counts,
// unit badges, the detail filter and the lookup's query matching.
#include <gtest/gtest.h>

#include "app/board/unit_display.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/dashboard/product_detail.h"
#include "app/dashboard/product_tiles.h"
#include "tests/app/board/card_factory.h"

namespace mw {
namespace {

// The package id differs from the recipient id, "pkg-a" beside "a", so a test can tell which of
// the two a function matched.
CardViewModel card_with(std::string id, std::vector<std::string> names, std::vector<ProductRef> refs = {}) {
  CardViewModel card = test::make_card(id, id, "", std::nullopt, std::move(names));
  card.product_refs = board_product_refs(std::move(refs));
  card.package_id = "pkg-" + id;
  return card;
}

// Keeps the order of the cards, so comparing the ids checks sorting as well as filtering.
std::vector<std::string> ids_of(const std::vector<CardViewModel>& cards) {
  std::vector<std::string> ids;
  for (const CardViewModel& card : cards) ids.push_back(card.recipient_id());
  return ids;
}

// States match exactly: "delivered" in lower case gets the grey of an unknown state, not the green
// of "Delivered". "Packing" and "Preparing" have no colour of their own either.
TEST(UnitStateColor, EachStateHasItsBadgeAndOthersAreGrey) {
  const std::vector<std::pair<std::string, Rgb>> cases = {
      {"Available", {0x2d, 0x6b, 0x2d}},
      {"Assigned", {0x2a, 0x45, 0x78}},
      {"In Transit", {0x7a, 0x65, 0x20}},
      {"Delivered", {0x1a, 0x7a, 0x1a}},
      {"Return Created", {0x8a, 0x50, 0x20}},
      {"Return Underway", {0x7a, 0x4a, 0x10}},
      {"Returned", {0x5a, 0x2a, 0x6a}},
      {"Processing", {0x2a, 0x5a, 0x6a}},
      {"Packing", {0x55, 0x55, 0x55}},
      {"Preparing", {0x55, 0x55, 0x55}},
      {"", {0x55, 0x55, 0x55}},
      {"delivered", {0x55, 0x55, 0x55}},
  };
  for (const auto& [state, color] : cases) EXPECT_EQ(unit_state_color(state), color) << state;
  // argb() puts a full alpha byte in front of the three colour bytes: 55 55 55 becomes ff555555.
  EXPECT_EQ(unit_state_color("Packing").argb(), 0xff555555u);
}

TEST(AssignedCardName, OnlyUnitsOnACardNameIt) {
  // The first two rows share a package id, so the cases also settle which of them gives the name.
  std::vector<CardViewModel> rows(3);
  rows[0].recipient_name = "Ada";
  rows[0].package_id = "c1";
  rows[1].recipient_name = "Ada twin";
  rows[1].package_id = "c1";
  rows[2].recipient_name = "Bo";
  rows[2].package_id = "c2";
  struct Case {
    std::string state;
    std::optional<std::string> card;
    std::string name;
  };
  // Both the state and the card decide. A unit that is Processing, Returned or Available gets no
  // name even when its card id matches a row.
  const std::vector<Case> cases = {
      {"Assigned", "c1", "Ada"},  // the first row with that card
      {"Packing", "c2", "Bo"},
      {"In Transit", "c1", "Ada"},
      {"Delivered", "c1", "Ada"},
      {"Return Created", "c1", "Ada"},
      {"Return Underway", "c1", "Ada"},
      {"Processing", "c1", ""},
      {"Returned", "c1", ""},
      {"Available", "c1", ""},
      {"Assigned", "c9", ""},  // no row is that card
      {"Assigned", "", ""},
      {"Assigned", std::nullopt, ""},
      {"Assigned", "C1", ""},  // card ids match exactly
  };
  for (const Case& c : cases) {
    const SerialInstance unit{.serial_id = "SN", .product_id = "p", .state = c.state, .assigned_card_id = c.card};
    EXPECT_EQ(assigned_card_name(unit, rows), c.name) << c.state << " " << c.card.value_or("<none>");
  }
}

TEST(FilterProducts, CountsEachCardOnceIgnoringAsciiCase) {
  const std::vector<Product> products = {
      {.product_id = "p-w", .name = "widget", .image_url = "https://x/w.png"},
      {.product_id = "p-g", .name = "Gadget"},
      {.product_id = "p-e", .name = "Éclair"},
  };
  const std::vector<CardViewModel> cards = {
      card_with("a", {"widget", "WIDGET"}),  // twice on one card: counted once
      card_with("b", {"Widget"}),
      card_with("c", {"widget "}),           // no trimming
      card_with("d", {"gadget", "éclair"}),  // é is not an ASCII letter
      card_with("e", {}),
  };
  // Widget comes to 2: card a counts once despite its two spellings, b counts once, and c's
  // trailing space makes another name. Éclair stays at 0, because counting folds only ASCII
  // letters and "é" is not "É" there.
  const std::vector<ProductSummary> rows = product_summaries(products, product_name_counts(cards));
  ASSERT_EQ(rows.size(), 3u);
  // The rows come back sorted by name and not in the order of the products passed in.
  EXPECT_EQ(rows[0], (ProductSummary{.product_id = "p-g", .name = "Gadget", .recipient_count = 1}));
  EXPECT_EQ(rows[1], (ProductSummary{
                         .product_id = "p-w", .name = "widget", .image_url = "https://x/w.png", .recipient_count = 2}));
  EXPECT_EQ(rows[2], (ProductSummary{.product_id = "p-e", .name = "Éclair", .recipient_count = 0}));
}

TEST(FilterProducts, SortsByLowerCasedNameKeepingCatalogueOrderForTies) {
  const std::vector<Product> products = {
      {.product_id = "1", .name = "beta"},  {.product_id = "2", .name = "Alpha"}, {.product_id = "3", .name = "BETA"},
      {.product_id = "4", .name = "alpha"}, {.product_id = "5", .name = "Zeta"},  {.product_id = "6", .name = "ÄRGER"},
  };
  std::vector<std::string> order;
  // No counts are passed, as only the order matters here.
  for (const ProductSummary& row : product_summaries(products, {})) order.push_back(row.product_id);
  // Full lower case, then byte order: "ärger" sorts after every ASCII name.
  EXPECT_EQ(order, (std::vector<std::string>{"2", "4", "1", "3", "5", "6"}));
}

TEST(FilterDetailUnits, MatchesWholeLowerCasedSerialsOrProducts) {
  const std::vector<CardViewModel> cards = {
      card_with("a", {"Widget"}, {{.product_id = "p-w", .serial_id = "SN-1"}}),
      card_with("b", {"sn-1"}),  // a product name equal to the serial counts
      card_with("c", {"Widget"}, {{.product_id = "p-w", .serial_id = "SN-10"}}),  // no substring match
      card_with("d", {"Gadget"}, {{.product_id = "P-W"}}),
      card_with("e", {" sn-1"}),                                               // no trimming
      card_with("f", {"Case"}, {{.product_id = "p-c", .serial_id = "SN-1"}}),  // another product's unit
  };
  // With a serial given, a card needs a unit with that serial of that product, or an item name
  // equal to the serial. Card f has the serial but for p-c, and card c has the product but another
  // serial, so both drop out.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "P-w", "sn-1", std::nullopt)), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(ids_of(filter_detail_units(cards, "p-c", "SN-1", std::nullopt)), (std::vector<std::string>{"b", "f"}));
  // Without a serial the product alone decides, by its id in either case: "P-W" on card d matches
  // too.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "p-w", std::nullopt, std::nullopt)),
            (std::vector<std::string>{"a", "c", "d"}));
  // The same argument may also be a product name, which finds cards through their item names.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "widget", std::nullopt, std::nullopt)),
            (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(filter_detail_units(cards, "", "SN-2", std::nullopt).empty());
}

TEST(FilterDetailUnits, PreferredCardComesFirstThenByRecipientId) {
  // Card z never matches, so it must stay out even while the others are reordered. The input order
  // c, a, b differs from the sorted one, which lets the last check tell "unsorted" from "sorted".
  std::vector<CardViewModel> cards = {card_with("c", {"SN"}), card_with("a", {"SN"}), card_with("b", {"SN"}),
                                      card_with("z", {"other"})};
  // Preferred by package id, or by recipient id.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "", "sn", "pkg-b")), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(ids_of(filter_detail_units(cards, "", "sn", "c")), (std::vector<std::string>{"c", "a", "b"}));
  // A preferred id that matches nothing still orders by recipient id.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "", "sn", "nobody")), (std::vector<std::string>{"a", "b", "c"}));
  // Without one the input order stays.
  EXPECT_EQ(ids_of(filter_detail_units(cards, "", "sn", std::nullopt)), (std::vector<std::string>{"c", "a", "b"}));
}

// Matching here lower-cases beyond ASCII, unlike the card counts above, where é and É stay apart.
TEST(LookupQuery, NamesMatchOnLowerCasedSubstrings) {
  EXPECT_TRUE(name_matches_query("Anything", ""));
  EXPECT_TRUE(name_matches_query("Quest Headset", "HEADS"));
  EXPECT_TRUE(name_matches_query("Éclair Pro", "ÉCL"));  // beyond ASCII too
  EXPECT_FALSE(name_matches_query("Headset", " head"));  // no trimming
  EXPECT_FALSE(name_matches_query("", "a"));
}

TEST(LookupQuery, ProductsMatchByNameOrByTheirSerials) {
  const std::vector<std::string> serials = {"XAB1", "Q", "ab-2"};
  struct Case {
    std::string name;
    std::vector<std::string> serials;
    std::string query;
    ProductQueryMatch want;
  };
  // With "ab" the serials XAB1 and ab-2 both match once lower-cased, which gives 2. An empty query
  // matches by name and counts no serials. Serials are still counted when the name has matched, as
  // "Lab kit" shows.
  const std::vector<Case> cases = {
      {"Widget", serials, "", {.matching_serials = 0, .name_matched = true, .matches = true}},
      {"Widget", {"XAB1", "Q"}, "ab", {.matching_serials = 1, .name_matched = false, .matches = true}},
      {"Widget", serials, "AB", {.matching_serials = 2, .name_matched = false, .matches = true}},
      {"Lab kit", serials, "ab", {.matching_serials = 2, .name_matched = true, .matches = true}},
      {"Widget", serials, "dget", {.matching_serials = 0, .name_matched = true, .matches = true}},
      {"Widget", serials, "zz", {.matching_serials = 0, .name_matched = false, .matches = false}},
      {"Widget", {}, "q", {.matching_serials = 0, .name_matched = false, .matches = false}},
  };
  for (const Case& c : cases) EXPECT_EQ(product_matches_query(c.name, c.serials, c.query), c.want) << c.query;
}

TEST(LookupQuery, ResultHeightLeavesRoomForTheEmptyLine) {
  // From one row on the height is 40 plus 32 for each row: 72, 104, 136. No rows gives 80 and not
  // 40, so the empty result is taller than a single row.
  const std::vector<std::pair<std::size_t, double>> cases = {{0, 80}, {1, 72}, {2, 104}, {3, 136}};
  for (const auto& [rows, height] : cases) EXPECT_EQ(lookup_results_height(rows), height) << rows;
}

}  // namespace
}  // namespace mw
