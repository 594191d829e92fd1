// The chip bar: order, counts over the whole list, purposes and selection.
#include "app/board/chips.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

std::vector<std::string> labels(const std::vector<Chip>& chips) {
  std::vector<std::string> out;
  for (const Chip& chip : chips) out.push_back(chip.label);
  return out;
}

// The result points into `chips`, so the vector has to outlive it: pass a named list, not a
// temporary. The match is exact, so "Research" and "research" are different chips. A missing label
// throws, which fails the test and names the label.
const Chip& chip(const std::vector<Chip>& chips, std::string_view label) {
  for (const Chip& c : chips) {
    if (c.label == label) return c;
  }
  throw std::runtime_error("no chip " + std::string(label));
}

// With no cards the seven statuses, "Show archived" and "Unassigned" still appear, each at zero,
// so positions 0 to 7 don't depend on the cards.
TEST(Chips, NoCardsGiveNineEmptyChips) {
  const auto chips = status_chips({}, ModeState{});
  EXPECT_EQ(labels(chips),
            (std::vector<std::string>{"Preparing", "Packing", "In Transit", "Delivered", "Return Created",
                                      "Return Underway", "Returned", "Show archived", "Unassigned"}));
  for (const Chip& c : chips) EXPECT_EQ(c.count, 0);
  EXPECT_EQ(chips[0].color.argb(), 0xff4a7cffu);
  EXPECT_EQ(chips[8].color.argb(), 0xffd4a017u);

  // The initial list stops before "Unassigned", hence eight chips and not nine.
  const auto initial = initial_status_chips();
  EXPECT_EQ(initial.size(), 8u);
  EXPECT_EQ(initial.back().label, "Show archived");
}

// Both archive states leave a card out of its status, purpose and unassigned counts and put it
// under "Show archived". So of two "Returned" cards one counts, and "Show archived" gets that
// ToBeArchived card plus the Archived one, 2.
TEST(Chips, CountsActiveCardsAndArchivedApart) {
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  const std::vector<ChipCard> cards = {
      {.status = "Returned", .archive_state = ArchiveState::ToBeArchived},
      {.status = "Returned"},
      {.status = "Packing", .purpose_label = "Research", .purpose_color = red, .has_unassigned_units = true},
      {.status = "Packing", .purpose_label = "Demo", .purpose_color = blue},
      {.status = "Packing", .purpose_label = "Research", .purpose_color = blue},
      {.status = "Packing", .purpose_label = "research"},
      {.status = "Delivered",
       .archive_state = ArchiveState::Archived,
       .purpose_label = "Legacy",
       .has_unassigned_units = true},
  };
  ModeState state;
  // "Unassigned" is held among the status filters although its chip comes last, after the
  // purposes. The selected filters must not narrow the counts: "Packing" stays 4 with only "Demo"
  // chosen.
  state.status_filters = {"Packing", "Unassigned"};
  state.purpose_filters = {"Demo"};
  state.show_archived = true;
  const auto chips = status_chips(cards, state);
  EXPECT_EQ(labels(chips), (std::vector<std::string>{"Preparing", "Packing", "In Transit", "Delivered",
                                                     "Return Created", "Return Underway", "Returned", "Show archived",
                                                     "Demo", "Legacy", "Research", "research", "Unassigned"}));
  EXPECT_EQ(chip(chips, "Returned").count, 1);
  EXPECT_EQ(chip(chips, "Show archived").count, 2);
  EXPECT_TRUE(chip(chips, "Show archived").selected);
  EXPECT_EQ(chip(chips, "Packing").count, 4);
  EXPECT_TRUE(chip(chips, "Packing").selected);
  EXPECT_EQ(chip(chips, "Research").count, 2);
  EXPECT_EQ(chip(chips, "Research").color, red);  // the first row's colour
  // An archived card still brings its purpose into the bar, with a count of zero.
  EXPECT_EQ(chip(chips, "Legacy").count, 0);
  EXPECT_TRUE(chip(chips, "Demo").selected);
  EXPECT_FALSE(chip(chips, "Research").selected);
  EXPECT_EQ(chip(chips, "Unassigned").count, 1);
  EXPECT_TRUE(chip(chips, "Unassigned").selected);
}

// One purpose makes ten chips: statuses at 0 to 6, "Show archived" at 7, "Demo" at 8, "Unassigned"
// at 9. The list is built once, as toggling changes which chips are selected but not their places.
TEST(Chips, ClickTogglesByPositionThenLabel) {
  DiscoveryState discovery;
  const std::vector<ChipCard> cards = {{.status = "Packing", .purpose_label = "Demo"}};
  const auto chips = status_chips(cards, discovery.current());
  const auto click = [&](int index) {
    // The range is tested before the cast, since -1 as a size_t would be a huge index. Positions
    // outside the list go on with an empty label, and the toggle must refuse them.
    const std::string_view label = index >= 0 && index < static_cast<int>(chips.size())
                                       ? std::string_view(chips[static_cast<size_t>(index)].label)
                                       : std::string_view();
    return toggle_chip(discovery, index, label);
  };
  EXPECT_TRUE(click(3));
  EXPECT_TRUE(click(7));
  EXPECT_TRUE(click(8));  // Demo
  EXPECT_TRUE(click(9));  // Unassigned
  EXPECT_FALSE(click(10));
  EXPECT_FALSE(click(-1));
  EXPECT_EQ(discovery.current().status_filters, (std::set<std::string, std::less<>>{"Delivered", "Unassigned"}));
  EXPECT_EQ(discovery.current().purpose_filters, (std::set<std::string, std::less<>>{"Demo"}));
  EXPECT_TRUE(discovery.current().show_archived);

  // A second click on each chip clears it again.
  for (int index : {3, 7, 8, 9}) EXPECT_TRUE(click(index));
  EXPECT_TRUE(discovery.current().status_filters.empty());
  EXPECT_TRUE(discovery.current().purpose_filters.empty());
  EXPECT_FALSE(discovery.current().show_archived);
}

}  // namespace
}  // namespace mw

namespace mw {
namespace {

// Leading '#' signs are dropped, digits past the sixth are ignored, and a pair that isn't hex
// reads as 255, so "#zz0000" is red. Pairs are counted in bytes: the two-byte letter fills the red
// pair. Its literal is split because a \x escape would otherwise take in the zeros after it.
TEST(Colors, ParseHexColor) {
  const struct {
    const char* text;
    Rgb rgb;
  } cases[] = {
      {"#4a7cff", {74, 124, 255}},
      {"abc", {255, 255, 255}},
      {"#zz0000", {255, 0, 0}},
      {"##123456", {18, 52, 86}},
      {"#12345678", {18, 52, 86}},
      {"#\xC3\xA9"
       "0000",
       {255, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hex_color(c.text), c.rgb) << c.text;
  EXPECT_EQ(parse_hex_color("#4a7cff").argb(), 0xff4a7cffu);
}

}  // namespace
}  // namespace mw
