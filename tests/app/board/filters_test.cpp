// The board as a value: search, chips, purpose and archive filters, each
// mode's order and the list, grid and tile shapes.
#include "app/board/filters.h"
#include "tests/app/board/card_factory.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

// Builds a card whose recipient id is left empty, so tests that depend on the id set it
// afterwards. Each product name also becomes a reference with that name as its product id.
CardViewModel card(std::string name, std::string status = "Packing", std::vector<std::string> products = {}) {
  CardViewModel vm = test::make_card("", std::move(name), std::move(status), std::nullopt, std::move(products));
  // Reads the names back from the card because products has already been moved from.
  for (const std::string& p : vm.product_names) vm.product_refs.push_back(ProductRef{.product_id = p});
  return vm;
}

// Turns board rows into names. The rows are indices into cards, so this must be the same list the
// board was computed from.
std::vector<std::string> names(std::span<const CardViewModel> cards, const std::vector<std::size_t>& rows) {
  std::vector<std::string> out;
  for (std::size_t i : rows) out.push_back(cards[i].recipient_name);
  return out;
}

// The names the board shows for the current mode's search and chips.
std::vector<std::string> shown(std::span<const CardViewModel> cards, const DiscoveryState& discovery) {
  return names(cards, compute_board(cards, discovery).cards);
}

// Uses the mode's order alone, with no search, chips or archive filter applied, so every card is
// expected in the result.
std::vector<std::string> in_order(std::span<const CardViewModel> cards, ViewMode mode) {
  std::vector<std::string> out;
  for (std::uint32_t i : mode_order(cards, mode)) out.push_back(cards[i].recipient_name);
  return out;
}

using Names = std::vector<std::string>;

TEST(Filters, SearchTrimsAndLowerCases) {
  std::vector<CardViewModel> cards = {card("Joanne"), card("ANNA"), card("Bob", "Packing", {"Headset"}), card("Carl")};
  // Carl has no product names, so the "sn-7" and "STRAP" searches can find this card only through
  // the reference's serial and product id.
  cards[3].product_refs.push_back(ProductRef{.product_id = "strap", .serial_id = "SN-77"});
  // A search of blanks trims to nothing and keeps every card. "  ann " becomes "ann", which is
  // found inside "joanne" as well as at the start of "anna", so the match is a substring and not a
  // prefix.
  const struct {
    const char* search;
    Names shown;
  } cases[] = {
      {"   ", {"Joanne", "ANNA", "Bob", "Carl"}},
      {"  ann ", {"Joanne", "ANNA"}},
      {"HEADS", {"Bob"}},
      {"sn-7", {"Carl"}},
      {"STRAP", {"Carl"}},
      {"zzz", {}},
  };
  for (const auto& c : cases) {
    DiscoveryState discovery;
    discovery.set_search_text(c.search);
    EXPECT_EQ(shown(cards, discovery), c.shown) << c.search;
  }
}

TEST(Filters, StatusChipsAndUnassigned) {
  std::vector<CardViewModel> cards = {card("a", "Delivered"), card("b", "Packing"), card("c", "Packing")};
  // Card c has the flag as well as the status Packing, so the Unassigned chip has to match on the
  // flag. Chips add up: with Delivered and Unassigned chosen, a passes by status and c by flag,
  // while b matches neither. Unlike the search, chips compare case exactly, so "delivered" finds
  // nothing.
  cards[2].has_unassigned_units = true;
  const struct {
    std::vector<const char*> chips;
    Names shown;
  } cases[] = {
      {{}, {"a", "b", "c"}},
      {{"Delivered", "Unassigned"}, {"a", "c"}},
      {{"Unassigned"}, {"c"}},
      {{"delivered"}, {}},
  };
  for (const auto& c : cases) {
    DiscoveryState discovery;
    for (const char* chip : c.chips) discovery.toggle_status(chip);
    EXPECT_EQ(shown(cards, discovery), c.shown);
  }
}

TEST(Filters, PurposeNeverKeepsAnEmptyPurpose) {
  // Card b has an empty purpose and card c has none. Choosing the empty purpose as a filter must
  // still not bring b back.
  std::vector<CardViewModel> cards = {card("a"), card("b"), card("c")};
  cards[0].set_purpose("Research", std::nullopt);
  cards[1].set_purpose("", std::nullopt);
  DiscoveryState discovery;
  EXPECT_EQ(shown(cards, discovery), (Names{"a", "b", "c"}));
  discovery.toggle_purpose("Research");
  discovery.toggle_purpose("");
  EXPECT_EQ(shown(cards, discovery), (Names{"a"}));
}

TEST(Filters, SortsEachMode) {
  // Each mode has a card that lacks its sort key. Anna and Bob have no update time, so they follow
  // dana (200) and carl (100) in list order. Bob has no status date and comes last by ship date,
  // newest first. By recipient, case is ignored, which puts Bob between anna and carl. By product,
  // Bob has no items and comes first, ahead of Case, Headset and Strap.
  std::vector<CardViewModel> cards = {card("carl", "Packing", {"Strap"}), card("anna", "Packing", {"Headset"}),
                                      card("Bob"), card("dana", "Packing", {"Case"})};
  test::set_status_date(cards[0], "2024-05-02");
  test::set_status_date(cards[1], "2024-06-01");
  test::set_status_date(cards[3], "2024-05-30");
  cards[0].last_updated_at = std::chrono::sys_seconds{std::chrono::seconds{100}};
  cards[3].last_updated_at = std::chrono::sys_seconds{std::chrono::seconds{200}};
  const struct {
    ViewMode mode;
    Names order;
  } cases[] = {
      {ViewMode::ByStatusUpdated, {"dana", "carl", "anna", "Bob"}},
      {ViewMode::ByShipDate, {"anna", "dana", "carl", "Bob"}},
      {ViewMode::ByRecipient, {"anna", "Bob", "carl", "dana"}},
      {ViewMode::ByProductShipped, {"Bob", "dana", "anna", "carl"}},
  };
  for (const auto& c : cases) EXPECT_EQ(in_order(cards, c.mode), c.order) << mode_name(c.mode);
}

TEST(Filters, SortIsStableAndTiesOnRecipientId) {
  std::vector<CardViewModel> cards = {card("x"), card("y"), card("z")};
  // All sort keys and recipient ids are equal here, so the cards keep their list order. Once the
  // ids differ they break the tie: k1, k2, k3 gives y, z, x.
  EXPECT_EQ(in_order(cards, ViewMode::ByStatusUpdated), (Names{"x", "y", "z"}));
  test::set_recipient_id(cards[0], "k3");
  test::set_recipient_id(cards[1], "k1");
  test::set_recipient_id(cards[2], "k2");
  EXPECT_EQ(in_order(cards, ViewMode::ByShipDate), (Names{"y", "z", "x"}));
}

TEST(Board, EmptyListGivesAnEmptyBoard) {
  DiscoveryState discovery;
  Board board = compute_board({}, discovery);
  EXPECT_TRUE(board.cards.empty());
  EXPECT_EQ(board.hidden_archived, 0);
  discovery.select_tab(2);
  board = compute_board({}, discovery);
  EXPECT_EQ(board.shape, BoardShape::List);  // the grid was never opened
}

TEST(Board, HidesArchivedKeepsToBeArchived) {
  std::vector<CardViewModel> cards = {card("a"), card("b"), card("c")};
  // A card waiting to be archived still counts as shown; only the Archived one is hidden and
  // counted in hidden_archived. That count falls to 0 once archived cards are shown, because
  // nothing is held back any more.
  cards[1].archive_state = ArchiveState::ToBeArchived;
  cards[2].archive_state = ArchiveState::Archived;
  DiscoveryState discovery;
  Board board = compute_board(cards, discovery);
  EXPECT_EQ(names(cards, board.cards), (Names{"a", "b"}));
  EXPECT_EQ(board.hidden_archived, 1);
  EXPECT_EQ(board.search_result_count(), 2);
  discovery.toggle_show_archived();
  board = compute_board(cards, discovery);
  EXPECT_EQ(board.cards.size(), 3u);
  EXPECT_EQ(board.hidden_archived, 0);
  EXPECT_TRUE(board.show_archived);
}

TEST(Board, CardsSharingNameAndStatusAreBothShown) {
  // The two cards differ only in their products. Rows are therefore checked as indices, since a
  // lookup by name and status could not tell them apart.
  std::vector<CardViewModel> cards = {card("Anna", "Packing", {"Headset"}), card("Anna", "Packing", {"Strap"})};
  DiscoveryState discovery;
  EXPECT_EQ(compute_board(cards, discovery).cards, (std::vector<std::size_t>{0, 1}));
  discovery.set_search_text("strap");
  EXPECT_EQ(compute_board(cards, discovery).cards, (std::vector<std::size_t>{1}));
}

TEST(Board, GridDimsRecipientsWithNoActiveCardWhenArchivedShown) {
  std::vector<CardViewModel> cards = {card("Anna", "Returned", {" Headset "}), card("Bob", "Packing", {"Strap"}),
                                      card("Anna", "Packing", {"Headset"}), card("Cleo", "Packing")};
  // Anna's two cards are Archived and ToBeArchived, and neither counts as active, so this
  // recipient is dimmed when archived cards are shown. Bob and Cleo each have an active card and
  // stay bright.
  cards[0].archive_state = ArchiveState::Archived;
  cards[2].archive_state = ArchiveState::ToBeArchived;
  cards[1].set_purpose("Demo", std::nullopt);
  DiscoveryState discovery;
  discovery.select_tab(2);
  // Setting this to false opens the grid. Left untouched, the same mode gives a list.
  discovery.current_mut().tile_selected = false;
  discovery.current_mut().purpose_filters = {"Research"};

  Board board = compute_board(cards, discovery);
  EXPECT_EQ(board.shape, BoardShape::Grid);
  EXPECT_TRUE(board.show_recipient_grid);
  EXPECT_TRUE(board.tile_rows.empty());  // the purpose filter hides every card
  EXPECT_TRUE(board.dimmed_recipients.empty());

  discovery.toggle_show_archived();
  board = compute_board(cards, discovery);
  // No card has the purpose Research, yet all four rows appear: showing archived cards sets the
  // purpose filter aside in the grid.
  EXPECT_EQ(board.tile_rows, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(board.dimmed_recipients, (FilterSet{"Anna"}));
  // " Headset " and "Headset" count as one item after trimming, and both are on inactive cards.
  // Strap is on Bob's active card and is not dimmed.
  EXPECT_EQ(board.dimmed_items, (FilterSet{"Headset"}));
  // In the grid shape the rows are in tile_rows and cards stays empty.
  EXPECT_TRUE(board.cards.empty());

  discovery.select_tab(3);
  discovery.current_mut().tile_selected = false;
  board = compute_board(cards, discovery);
  EXPECT_FALSE(board.show_recipient_grid);
}

TEST(Board, TileShowsOneRecipientOrProduct) {
  std::vector<CardViewModel> cards = {card("Anna", "Packing", {"  HEADSET "}), card("Bob", "Packing", {"Strap"}),
                                      card("Anna", "Delivered")};
  DiscoveryState discovery;
  discovery.select_tab(2);
  discovery.select_tile("Anna");
  Board board = compute_board(cards, discovery);
  EXPECT_EQ(board.shape, BoardShape::Tile);
  EXPECT_EQ(board.filtered_label, "Anna");
  EXPECT_EQ(board.cards, (std::vector<std::size_t>{0, 2}));

  discovery.select_tab(3);
  discovery.select_tile("headset");
  // The card's product name is trimmed and compared without case, so "  HEADSET " matches. The
  // tile's own text is not trimmed, which is why "headset " with a trailing space matches nothing.
  EXPECT_EQ(compute_board(cards, discovery).cards, (std::vector<std::size_t>{0}));
  discovery.select_tile("headset ");
  EXPECT_TRUE(compute_board(cards, discovery).cards.empty());

  // The tile view is still open but has no tile chosen, so nothing narrows the board: all three
  // cards appear and there is no label.
  discovery.current_mut().selected_tile.reset();
  board = compute_board(cards, discovery);
  EXPECT_EQ(board.cards.size(), 3u);
  EXPECT_FALSE(board.filtered_label);
}

TEST(Board, LogLines) {
  std::vector<CardViewModel> cards = {card("a"), card("b")};
  cards[1].archive_state = ArchiveState::Archived;
  DiscoveryState discovery;
  // Packing is toggled first, but the log lists Delivered first, because the filters print in
  // sorted order. Both cards pass the status step and the archived one drops out last, hence 2, 2,
  // 2, 1.
  discovery.toggle_status("Packing");
  discovery.toggle_status("Delivered");
  const Board board = compute_board(cards, discovery);
  EXPECT_EQ(board_log_lines(board, discovery.current(), cards.size()),
            (Names{"[apply_filters] mode=ByStatusUpdated all_cards=2 search=\"\" status_filters={\"Delivered\", "
                   "\"Packing\"} purpose_filters={} show_archived=false",
                   "[apply_filters] after_search=2 after_status=2 after_purpose=2 after_archive=1 hidden=1",
                   "[apply_filters] filtered_cards=1 (after_archive=1 mapped back to CardData)"}));
  // The quote, backslash and newline are logged as escapes, so a search text cannot break the line
  // in two. The expected text is a raw string, so its backslashes are literal characters. The
  // earlier board is reused because the search text comes from the discovery state.
  discovery.set_search_text("a\"\\\n");
  EXPECT_TRUE(board_log_lines(board, discovery.current(), 2)[0].starts_with(
      R"([apply_filters] mode=ByStatusUpdated all_cards=2 search="a\"\\\n" status_filters=)"));
}

}  // namespace
}  // namespace mw
