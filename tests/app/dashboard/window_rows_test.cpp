// View models to window card rows, chip rows, and the board written into
// the window.
#include "app/dashboard/window_rows.h"
#include "app/board/card_rows.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/board/card_board.h"
#include "app/window/main_window.h"
#include "tests/app/board/card_factory.h"

namespace mw {
namespace {

// Checks how card view models become rows and how a filtered board reaches the window. The first
// tests convert a single view model, or the starting chips, and compare labels, flags and colours.
// The later ones put cards in a CardBoard, steer a DiscoveryState by search, tab or tile, and call
// apply_filters or sync_search_ui, since a change of state shows in the window only after such a
// call. The board also owns the built rows, so some tests watch when a row is made, replaced or
// kept.
CardViewModel sample() {
  CardViewModel vm = test::make_card("Anna", "Anna", "Delivered", "2024-03-05", {"Headset", "Strap"});
  vm.package_id = "Anna";
  test::set_discord_username(vm, "anna");
  vm.store_slug.value = std::make_shared<const std::string>("s");
  test::set_shopify_customer_id(vm, "1");
  vm.set_purpose("Research", std::nullopt);
  vm.has_unassigned_units = true;
  vm.archive_state = ArchiveState::ToBeArchived;
  vm.notes = NoteRows({Note{.note_date = "2024-03-05T10:00:00", .content = "Boxed"}},
                      *parse_timestamp_secs("2024-03-05T11:00:00"));
  return vm;
}

TEST(WindowRows, LabelsFlagsAndColours) {
  // The sample has a purpose without a colour, which must come out as opaque white, and a
  // ToBeArchived state, which becomes 1 on the row. Its note is from 10:00 and is read at 11:00,
  // hence "1h ago".
  CardViewModel vm = sample();
  vm.warning = CardWarning::PartialData;
  vm.is_stale = true;
  vm.refresh_status = RefreshStatus::Refreshing;
  CardData row = view_model_to_card_data(vm);
  EXPECT_EQ(row.missing_label, "Partial data");
  EXPECT_EQ(row.stale_label, "STALE");
  // A running refresh blocks the button without counting as an error; the failed status further
  // down does the reverse.
  EXPECT_TRUE(row.refresh_disabled);
  EXPECT_FALSE(row.refresh_error || row.show_error);
  EXPECT_TRUE(row.show_refresh);
  EXPECT_EQ(row.refresh_label, "Refresh");
  EXPECT_EQ(row.retry_label, "Retry");
  EXPECT_EQ(row.purpose_color, kOpaqueWhite);
  EXPECT_EQ(row.archive_state, 1);
  ASSERT_EQ(row.notes.size(), 1u);
  EXPECT_EQ(row.notes[0].relative_time, "1h ago");

  vm.warning = CardWarning::None;
  vm.is_stale = false;
  vm.refresh_status = RefreshStatus::Failed;
  // The label is passed back in unchanged because set_purpose takes label and colour together.
  // "#4a7cff" has no alpha part, so the row's colour gets 0xff in front.
  vm.set_purpose(vm.purpose_label(), "#4a7cff");
  row = view_model_to_card_data(vm);
  EXPECT_EQ(row.missing_label, "");
  EXPECT_EQ(row.stale_label, "");
  EXPECT_TRUE(row.refresh_error && row.show_error);
  EXPECT_FALSE(row.refresh_disabled);
  EXPECT_EQ(row.purpose_color, (Argb{0xff4a7cff}));
}

TEST(WindowRows, ChipRows) {
  const auto rows = initial_status_chip_rows();
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].color, (Argb{0xff4a7cff}));
  EXPECT_EQ(rows[7].label, "Show archived");
}

}  // namespace
}  // namespace mw

namespace mw {
namespace {

// The name also serves as package_id, so two rows with the same name share that key. It is copied
// from the view model because the parameter has been moved from by then.
CardViewModel row(std::string name, std::string status, std::vector<std::string> items = {}) {
  CardViewModel vm = test::make_card("", std::move(name), std::move(status), std::nullopt, std::move(items));
  vm.package_id = vm.recipient_name;
  return vm;
}

TEST(ApplyFilters, WritesTheBoardAndKeepsRowsThatShareNameAndStatus) {
  MainWindow window;
  // The two Anna cards differ only in their item. If rows were merged by name and status, one of
  // them would vanish from the results.
  std::vector<CardViewModel> cards = {row("Anna", "Packing", {"Headset"}), row("Anna", "Packing", {"Strap"}),
                                      row("Bob", "Delivered")};
  // Must happen before the cards are moved into the board. Archived cards stay out of the results
  // and are counted as hidden instead.
  cards[2].archive_state = ArchiveState::Archived;
  const CardBoard all(std::move(cards));
  DiscoveryState discovery;
  discovery.set_search_text("strap");
  apply_filters(window, all, discovery);
  // "strap" in lower case finds the item "Strap", so only the second Anna remains.
  ASSERT_EQ(window.get_cards().rows().size(), 1u);
  EXPECT_EQ(window.get_cards().rows()[0].item_squares[0].display_name, "Strap");

  discovery.set_search_text("");
  apply_filters(window, all, discovery);
  // Clearing the search brings back both Annas; archived Bob accounts for the hidden count of 1.
  EXPECT_EQ(window.get_cards().rows().size(), 2u);
  EXPECT_EQ(window.get_search_result_count(), 2);
  EXPECT_EQ(window.get_hidden_archived_count(), 1);
  EXPECT_FALSE(window.get_show_option_grid());
}

TEST(ApplyFilters, ModeChangeOpensTheGrid) {
  MainWindow window;
  const CardBoard all({row("Anna", "Packing")});
  DiscoveryState discovery;
  discovery.select_tab(2);
  discovery.set_search_text("an");
  // Fills the search box as well as the grids, which is why the text "an" is expected back from
  // the window.
  sync_search_ui(window, all, discovery);
  EXPECT_EQ(discovery.current().tile_selected, false);
  EXPECT_EQ(window.get_search_text(), "an");
  EXPECT_TRUE(window.get_show_option_grid());
  EXPECT_TRUE(window.get_show_recipient_grid());
  // One chip more than the eight that initial_status_chip_rows gives.
  EXPECT_EQ(window.get_status_chips().rows().size(), 9u);
  ASSERT_EQ(window.get_recipient_tiles().rows().size(), 1u);
  EXPECT_EQ(window.get_recipient_tiles().rows()[0].name, "Anna");
  EXPECT_EQ(window.get_recipient_tiles_row_count(), 2);

  // Choosing the tile ends the choice of options: the grid closes and the breadcrumb names the
  // recipient.
  discovery.select_tile("Anna");
  apply_filters(window, all, discovery);
  EXPECT_FALSE(window.get_show_option_grid());
  EXPECT_TRUE(window.get_show_filtered_breadcrumb());
  EXPECT_EQ(window.get_filtered_label(), "Anna");
}

// The grid asks only for the cards on screen: a row is made when it is
// read, and a redraw tells the views only about the rows they have read.
TEST(ApplyFilters, MakesACardsRowOnlyWhenItIsRead) {
  MainWindow window;
  CardBoard all({row("Anna", "Packing"), row("Bob", "Packing"), row("Cy", "Packing")});
  DiscoveryState discovery;
  apply_filters(window, all, discovery);
  auto& cards = window.get_cards();
  ASSERT_EQ(cards.size(), 3u);
  // Asks the board which rows exist, in board order. built_row returns null for a row not yet made
  // and does not make it, so the check leaves the result unchanged.
  const auto made = [&] {
    std::vector<bool> built;
    for (std::size_t i = 0; i < all.size(); ++i) built.push_back(all.built_row(i) != nullptr);
    return built;
  };
  // The model already reports three rows although none has been made.
  EXPECT_EQ(made(), (std::vector<bool>{false, false, false}));

  // A key is found without making the rows before it.
  const int bob = cards.position_of("Bob", &CardData::package_id);
  ASSERT_GE(bob, 0);
  EXPECT_EQ(made(), (std::vector<bool>{false, false, false}));
  // This read is what makes Bob's row, and it is the only one read before the edits.
  EXPECT_EQ(cards.at(bob)->recipient_name, "Bob");
  EXPECT_EQ(all.built_row(*all.find("Bob")).get(), cards.at(bob));  // the board keeps the row it made

  // The spy starts after the first fill, so it records only what the second apply_filters
  // announces.
  QSignalSpy changes(&cards, &QAbstractItemModel::dataChanged);
  for (const char* name : {"Bob", "Cy"})
    all.edit(*all.find(name), [](CardViewModel& card) { card.status = "Delivered"; });
  apply_filters(window, all, discovery);
  // Only the row a view had read is told of: Cy's was never made.
  ASSERT_EQ(changes.size(), 1);
  EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), bob);
  // The edit replaced the row's content, so reading the same position again gives the new status.
  EXPECT_EQ(cards.at(bob)->status_pill, "Delivered");
  EXPECT_EQ(cards.rows()[static_cast<std::size_t>(bob)].recipient_name, "Bob");
}

TEST(ApplyFilters, ArchiveStatesGoOntoTheRows) {
  CardBoard all({row("Anna", "Returned"), row("Bob", "Packing")});
  // Held from before the evaluation, so the last check compares the identity of the row and not
  // just its values.
  const SharedRow<CardData> bob = all.row(1);
  ArchiveStore store;
  // The Returned card moves to state 2 and the Packing card stays at 0, so only the first row has
  // to change.
  evaluate_archive_states(all, store, std::chrono::sys_seconds{std::chrono::seconds{1700000000}}, true);
  EXPECT_EQ(all.row(0)->archive_state, 2);
  EXPECT_EQ(all.row(1)->archive_state, 0);
  EXPECT_EQ(all.row(1), bob);  // an unchanged card keeps its row
}

}  // namespace
}  // namespace mw
