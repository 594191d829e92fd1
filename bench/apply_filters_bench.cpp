// The board refresh over 10,000 cards with a search text (target: under
// 8 ms), beside a bare scan of the same texts for the same query.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/board/filters.h"
#include "tests/app/board/card_factory.h"

namespace mw {
namespace {

// Times compute_board over generated cards and, as a yardstick, plain substring searches through
// the names, product names and references of the same cards. Both benchmarks call make_cards
// before their timed loop, so generation is not measured. The generated values follow from the
// loop index alone, which keeps runs comparable.
constexpr int kCards = 10000;

std::vector<CardViewModel> make_cards() {
  static const char* kFirst[] = {"Anna", "Bob", "Carl", "Dana", "Élise", "Frank", "Gina", "Hugo", "Ida", "Jörg"};
  static const char* kProducts[] = {"Headset", "Strap", "Case", "Lens Kit", "Charger", "Controller"};
  static const char* kStatuses[] = {"Preparing", "Packing", "In Transit", "Delivered", "Returned"};
  std::vector<CardViewModel> cards;
  cards.reserve(kCards);
  for (int i = 0; i < kCards; ++i) {
    // The pairs run through all 36 combinations in 36 cards: card 8 gets Case and Strap, card 7
    // gets Strap twice.
    std::vector<std::string> products = {kProducts[i % 6], kProducts[(i / 6) % 6]};
    CardViewModel vm = test::make_card("", fmt::format("{} Surname{}", kFirst[i % 10], i), kStatuses[i % 5],
                                       fmt::format("2024-{:02}-{:02}", i % 12 + 1, i % 28 + 1), products);
    vm.package_id = fmt::format("card-{}", i);
    for (std::size_t p = 0; p < products.size(); ++p) {
      // The position p keeps serials distinct when one product occurs twice: SN-000007-0 and
      // SN-000007-1.
      vm.product_refs.push_back(ProductRef{.product_id = products[p], .serial_id = fmt::format("SN-{:06}-{}", i, p)});
    }
    vm.archive_state = i % 17 == 0 ? ArchiveState::Archived : ArchiveState::Active;
    cards.push_back(std::move(vm));
  }
  return cards;
}

void BM_ApplyFiltersSearch(benchmark::State& state) {
  const auto cards = make_cards();
  DiscoveryState discovery;
  discovery.select_tab(1);
  // Of the generated names 111 contain Surname12: numbers 12, 120 to 129 and 1200 to 1299.
  discovery.set_search_text("  Surname12 ");
  for (auto _ : state) {
    Board board = compute_board(cards, discovery);
    benchmark::DoNotOptimize(board);
  }
  // Counts cards, not boards: 8 ms a board shows as 1.25 million items per second.
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_ApplyFiltersSearch)->Unit(benchmark::kMillisecond);

// The floor: the same fields searched as they are, without lower-casing,
// filtering by chips, sorting or shaping.
void BM_BareScan(benchmark::State& state) {
  const auto cards = make_cards();
  // The generated names have a capital S, so this query matches none of them and the || below
  // skips no search.
  const std::string query = "surname12";
  for (auto _ : state) {
    int hits = 0;
    for (const CardViewModel& card : cards) {
      bool hit = card.recipient_name.find(query) != std::string::npos;
      for (const std::string& name : card.product_names) hit = hit || name.find(query) != std::string::npos;
      for (const BoardProductRef& ref : card.product_refs) {
        hit = hit || ref.product_id().find(query) != std::string::npos ||
              (ref.serial_id && ref.serial_id->find(query) != std::string::npos);
      }
      hits += hit;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BareScan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mw
