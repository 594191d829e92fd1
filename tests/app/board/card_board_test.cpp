// The card board's index: whatever the board keeps beside its cards (search
// keys, orders, chip keys, product counts, fingerprints) must give exactly
// what reading the cards gives, before and after edits; the archive rule's
// settled pass must return what a full pass would; and a sync result handed
// over as changes must leave the board that every card would.
#include "app/board/card_board.h"

#include <gtest/gtest.h>

#include "app/board/archive.h"
#include "app/board/card_rows.h"
#include "app/board/chips.h"
#include "app/board/filters.h"
#include "tests/app/board/card_factory.h"

namespace mw {
namespace {

using std::chrono::sys_seconds;

CardViewModel card(std::string id, std::string name, std::string status, std::vector<std::string> products,
                   std::optional<std::int64_t> updated, std::optional<std::string> purpose = std::nullopt) {
  CardViewModel vm = test::make_card(id, std::move(name), std::move(status), std::nullopt, std::move(products));
  vm.package_id = std::move(id);
  for (const std::string& p : vm.product_names) vm.product_refs.push_back(ProductRef{.product_id = "P-" + p});
  if (!vm.product_refs.empty()) vm.product_refs.front().serial_id = "SN-" + vm.package_id;
  if (updated) vm.last_updated_at = sys_seconds{std::chrono::seconds{*updated}};
  if (vm.last_updated_at) test::set_status_date(vm, "2026-0" + std::to_string(*updated % 9 + 1) + "-01");
  if (purpose) vm.set_purpose(purpose, *purpose == "Review" ? "#ff0000" : "#00ff00");
  vm.has_unassigned_units = vm.product_names.size() > 1;
  return vm;
}

std::vector<CardViewModel> sample_cards() {
  return {card("c1", "Anna", "Packing", {"Headset", "Strap"}, 300, "Review"),
          card("c2", "ΣΟΦΙΑ", "Returned", {"Lens"}, 100),
          card("c3", "anna", "In Transit", {}, std::nullopt, "Beta"),
          card("c4", "Bob", "Delivered", {"strap"}, 300, "Review"),
          card("c5", "Anna", "Missing", {"Headset"}, 200),
          card("c6", "Cleo", "Packing", {"Lens", "lens"}, 100, "Beta")};
}

// The chips as the cards themselves say them.
std::vector<Chip> chips_from_models(std::span<const CardViewModel> cards, const ModeState& state) {
  std::vector<ChipCard> chip_cards;
  for (const CardViewModel& c : cards) {
    chip_cards.push_back(ChipCard{.status = c.status,
                                  .archive_state = c.archive_state,
                                  .purpose_label = c.purpose_label() ? std::string_view(*c.purpose_label()) : "",
                                  .purpose_color = parse_hex_color(c.purpose_color().value_or("#ffffff")),
                                  .has_unassigned_units = c.has_unassigned_units});
  }
  // A card without a purpose makes no chip, so its colour is never read.
  for (ChipCard& c : chip_cards) {
    if (c.purpose_label.empty()) c.purpose_color = Rgb{};
  }
  return status_chips(chip_cards, state);
}

void expect_index_matches_cards(const CardBoard& board) {
  const std::span<const CardViewModel> cards = board.models();
  for (int tab = 0; tab < 4; ++tab) {
    for (const char* search : {"", "an", "  ANNA ", "σοφ", "strap", "p-lens", "sn-c1", "zz"}) {
      for (bool archived : {false, true}) {
        DiscoveryState discovery;
        discovery.select_tab(tab);
        discovery.set_search_text(search);
        if (archived) discovery.toggle_show_archived();
        const auto compare = [&](const char* what) {
          EXPECT_EQ(compute_board(cards, discovery, board.board_index(discovery.mode())),
                    compute_board(cards, discovery))
              << "tab " << tab << " search '" << search << "' " << what;
        };
        compare("");
        discovery.toggle_status("Packing");
        compare("status chip");
        discovery.toggle_purpose("Beta");
        compare("purpose chip");
        discovery.select_tile("Anna");
        compare("tile");
        EXPECT_EQ(status_chips(board.chip_cards(), discovery.current()), chips_from_models(cards, discovery.current()));
      }
    }
    EXPECT_EQ(board.board_index(static_cast<ViewMode>(tab)).order.size(), cards.size());
  }
  EXPECT_EQ(board.product_name_counts(), product_name_counts(cards));
}

TEST(CardBoardIndex, GivesWhatTheCardsGive) {
  const std::vector<CardViewModel> cards = sample_cards();
  // Made by the board, and made beforehand with every order (as the sync does).
  for (bool prepared : {false, true}) {
    CardBoard board;
    board.assign(cards, false, prepared ? index_cards(cards, true) : CardIndex{});
    expect_index_matches_cards(board);

    // Edits that move cards in every order, rename products and purposes.
    board.edit(4, [](CardViewModel& c) {
      c.recipient_name = "Aaron";
      c.last_updated_at = sys_seconds{std::chrono::seconds{50}};
      c.product_names = {"Strap"};
    });
    board.edit(0, [](CardViewModel& c) {
      c.status = "Delivered";
      c.set_purpose("Gamma", c.purpose_color());
      c.product_names = {};
    });
    board.set_archive_state(3, ArchiveState::Archived);
    board.edit(1, [](CardViewModel& c) { c.archive_state = ArchiveState::ToBeArchived; });
    expect_index_matches_cards(board);
  }
}

TEST(CardBoardIndex, SearchKeysKeepFieldsApart) {
  CardBoard board({card("c1", "Ann", "Packing", {"abc"}, 1)});
  for (const char* query : {"annabc", "ann\nabc"}) {
    DiscoveryState discovery;
    discovery.set_search_text(query);
    EXPECT_TRUE(compute_board(board.models(), discovery, board.board_index(discovery.mode())).cards.empty());
  }
  // A query holding the separator itself is answered from the cards.
  DiscoveryState discovery;
  discovery.set_search_text(std::string("ann\0abc", 7));
  EXPECT_EQ(compute_board(board.models(), discovery, board.board_index(discovery.mode())),
            compute_board(board.models(), discovery));
}

TEST(CardBoardIndex, RowsLastWhileTheFingerprintHolds) {
  std::vector<CardViewModel> cards = sample_cards();
  CardBoard board(cards);
  const SharedRow<CardData> first = board.row(0), second = board.row(1), third = board.row(2);

  cards[1].notes = NoteRows({Note{.note_date = "2026-01-01", .content = "new"}}, 0);
  std::swap(cards[2], cards[3]);  // a card that moved keeps its row too
  const CardBoard::Replaced replaced = board.assign(cards, false, index_cards(cards, true));
  EXPECT_EQ(replaced.models.size(), cards.size());
  EXPECT_EQ(board.row(0), first);
  EXPECT_NE(board.row(1), second);
  EXPECT_EQ(board.row(1)->notes.size(), 1u);
  EXPECT_EQ(board.row(3), third);

  // Only the archive state differs: a sync's card takes the old state and
  // keeps its row; without that the row is built again.
  const SharedRow<CardData> kept = board.row(0);
  board.set_archive_state(0, ArchiveState::Archived);
  const SharedRow<CardData> archived = board.row(0);
  board.assign(cards, /*keep_archive_states=*/true);
  EXPECT_EQ(board.row(0), archived);
  EXPECT_EQ(board.archive_state(0), ArchiveState::Archived);
  board.assign(cards);
  EXPECT_NE(board.row(0), archived);
  EXPECT_EQ(board.row(0)->archive_state, 0);
  EXPECT_NE(card_fingerprint(cards[0]), card_fingerprint(cards[1]));
}

TEST(CardBoardIndex, FingerprintSeesEveryChangeButTheArchiveState) {
  const CardViewModel base = sample_cards()[0];
  const std::uint64_t print = card_fingerprint(base);
  const std::vector<std::function<void(CardViewModel&)>> changes = {
      [](CardViewModel& c) { c.recipient_name += "x"; },
      [](CardViewModel& c) { test::set_status_date(c, std::nullopt); },
      [](CardViewModel& c) { c.product_refs[0].serial_id.reset(); },
      [](CardViewModel& c) { c.refresh_status = RefreshStatus::Failed; },
      [](CardViewModel& c) { test::set_avatar_path(c, ""); },        // empty differs from none
      [](CardViewModel& c) { c.product_names = {"HeadsetStrap"}; },  // the same bytes split otherwise
      [](CardViewModel& c) { c.remove_confirming = true; },
      [](CardViewModel& c) { c.notes = NoteRows({Note{}}, 0); },
      [](CardViewModel& c) {
        c.item_facts.push_back(ItemFacts{.product = std::make_shared<const Product>(Product{.name = "Lens"})});
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    CardViewModel changed = base;
    changes[i](changed);
    EXPECT_NE(card_fingerprint(changed), print) << "change " << i;
  }
  CardViewModel archived = base;
  archived.archive_state = ArchiveState::Archived;
  EXPECT_EQ(card_fingerprint(archived), print);
}

TEST(ArchiveSettledPass, ReturnsWhatAFullPassWould) {
  const sys_seconds now{std::chrono::seconds{1700000000}};
  // Two cards share a key: the first pass marks the key on the second card,
  // so only the next pass shows the mark on both.
  const CardKeyStatus cards[] = {{"Anna", "Packing"}, {"Anna", "Returned"}, {"Bob", "Packing"}};
  std::vector<std::uint64_t> digests;
  for (const CardKeyStatus& c : cards) digests.push_back(archive_card_digest(c.key, c.status));
  const std::uint64_t digest = archive_pass_digest(digests);

  ArchiveStore store, reference;
  const auto first = store.evaluate_all(cards, now, digest);
  EXPECT_EQ(first, reference.evaluate_all(cards, now));
  EXPECT_EQ(first, (std::vector<ArchiveState>{ArchiveState::Active, ArchiveState::ToBeArchived, ArchiveState::Active}));
  EXPECT_EQ(store.settled_states(digest, 3), nullptr);  // the pass changed a record

  const auto second = store.evaluate_all(cards, now, digest);
  EXPECT_EQ(second, reference.evaluate_all(cards, now));
  ASSERT_NE(store.settled_states(digest, 3), nullptr);
  EXPECT_EQ(*store.settled_states(digest, 3), reference.evaluate_all(cards, now));

  // Any record change since, or other cards, reads the records again.
  store.unarchive("Anna");
  reference.unarchive("Anna");
  EXPECT_EQ(store.settled_states(digest, 3), nullptr);
  EXPECT_EQ(store.evaluate_all(cards, now, digest), reference.evaluate_all(cards, now));
  EXPECT_EQ(store.settled_states(digest ^ 1, 3), nullptr);
}

// A sync result of `next` made as changes against what the board last
// published, applied.
std::optional<CardBoard::Replaced> apply_as_sync(CardBoard& board, const SharedBoardPrints& prints,
                                                 std::vector<CardViewModel> next) {
  const std::shared_ptr<const BoardPrints> shown = prints.latest();
  BoardChangesBuilder changes(shown.get(), next.size());
  for (CardViewModel& card : next) changes.add(std::move(card));
  BoardChanges made = std::move(changes).finish();
  return board.apply(std::move(made));
}

TEST(CardBoardChanges, GiveTheBoardThatEveryCardWould) {
  const std::vector<std::pair<const char*, std::function<void(std::vector<CardViewModel>&)>>> cases = {
      {"nothing changed", [](auto&) {}},
      {"a status moves its card", [](auto& cards) { cards[4].status = "Delivered"; }},
      {"a note", [](auto& cards) { cards[1].notes = NoteRows({Note{.note_date = "2026-01-01", .content = "n"}}, 0); }},
      {"a name moves its card", [](auto& cards) { cards[0].recipient_name = "Zed"; }},
      {"a card removed", [](auto& cards) { cards.erase(cards.begin() + 2); }},
      {"the last card removed", [](auto& cards) { cards.pop_back(); }},
      {"a card added", [](auto& cards) { cards.push_back(card("c7", "Dan", "Returned", {"Lens"}, 400)); }},
      {"two cards swapped", [](auto& cards) { std::swap(cards[0], cards[5]); }},
      {"a key twice", [](auto& cards) { cards.push_back(cards[1]); }},
      {"every card changed",
       [](auto& cards) {
         for (CardViewModel& c : cards) test::set_email(c, "x@example.com");
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    const auto prints = std::make_shared<SharedBoardPrints>();
    CardBoard board(sample_cards()), expected(sample_cards());
    board.publish_prints_to(prints);
    for (CardBoard* b : {&board, &expected}) {
      b->set_archive_state(0, ArchiveState::Archived);
      b->set_archive_state(1, ArchiveState::ToBeArchived);
    }
    expect_index_matches_cards(board);  // every order made
    std::vector<SharedRow<CardData>> rows;
    for (std::size_t i = 0; i < board.size(); ++i) rows.push_back(board.row(i));

    std::vector<CardViewModel> next = sample_cards();
    change(next);
    expected.assign(next, /*keep_archive_states=*/true);
    ASSERT_TRUE(apply_as_sync(board, *prints, next));

    ASSERT_EQ(board.size(), expected.size());
    for (std::size_t i = 0; i < board.size(); ++i) {
      EXPECT_EQ(board[i], expected[i]) << i;
      EXPECT_EQ(board.archive_state(i), expected.archive_state(i)) << i;
      EXPECT_EQ(*board.row(i), *expected.row(i)) << i;
    }
    expect_index_matches_cards(board);
    // A card left as it was keeps its row.
    if (std::string_view(what) == "nothing changed") {
      for (std::size_t i = 0; i < board.size(); ++i) EXPECT_EQ(board.row(i), rows[i]) << i;
    }
    // The board published what it holds now: the same cards again change
    // nothing and keep the published keys, one list for both.
    const std::shared_ptr<const BoardPrints> published = prints->latest();
    BoardChangesBuilder again(published.get(), next.size());
    for (const CardViewModel& c : next) again.add(c);
    const BoardChanges repeat = std::move(again).finish();
    EXPECT_TRUE(repeat.changed.empty());
    EXPECT_EQ(repeat.keys, published->keys);
  }
}

TEST(CardBoardChanges, AnEditAfterTheReadStaysAndAStaleResultIsRefused) {
  const auto prints = std::make_shared<SharedBoardPrints>();
  CardBoard board(sample_cards());
  board.publish_prints_to(prints);
  const std::shared_ptr<const BoardPrints> read = prints->latest();

  // The user edits a card the sync thread found unchanged: the edit stays.
  board.edit(2, [](CardViewModel& c) { c.status = "Delivered"; });
  BoardChangesBuilder changes(read.get(), 6);
  std::vector<CardViewModel> next = sample_cards();
  next[3].status = "Missing";
  for (CardViewModel& c : next) changes.add(std::move(c));
  ASSERT_TRUE(board.apply(std::move(changes).finish()));
  EXPECT_EQ(board[2].status, "Delivered");
  EXPECT_EQ(board[3].status, "Missing");
  expect_index_matches_cards(board);

  // A result made against a board that has since been replaced names places
  // that are gone.
  BoardChangesBuilder stale(read.get(), 6);
  for (CardViewModel& c : sample_cards()) stale.add(std::move(c));
  board.assign(sample_cards());
  EXPECT_FALSE(board.apply(std::move(stale).finish()));
  EXPECT_EQ(board.size(), 6u);
}

}  // namespace
}  // namespace mw
