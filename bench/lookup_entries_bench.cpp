// The lookup's result entries for a large catalogue: building them, and
// moving the expansion from one product to another in the list model (what
// a header click costs).
#include <benchmark/benchmark.h>

#include "app/window/lookup_entries.h"

namespace {

// Measures building the lookup's entries from scratch and switching the expanded product in a
// model that already holds its results. Both benchmarks take their products from catalogue, whose
// ids count up from p-0, so the ids they expand exist at both sizes, 1,000 and 10,000.
// Even-numbered units are available and odd ones assigned, and the product's two counts are kept
// in step: six units give three of each.
std::vector<mw::LookupProduct> catalogue(int products, int units_each) {
  std::vector<mw::LookupProduct> rows;
  rows.reserve(static_cast<std::size_t>(products));
  for (int p = 0; p < products; ++p) {
    mw::LookupProduct row{.enabled = true,
                          .name = "Product " + std::to_string(p),
                          .needs_serial = true,
                          .product_id = "p-" + std::to_string(p)};
    for (int u = 0; u < units_each; ++u) {
      const bool available = u % 2 == 0;
      row.units.push_back(mw::LookupUnit{.available = available,
                                         .matches_query = true,
                                         .product_id = row.product_id,
                                         .selectable = available,
                                         .serial_id = row.product_id + "-" + std::to_string(u),
                                         .state = available ? "Available" : "Assigned"});
      ++(available ? row.available_count : row.assigned_count);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void BM_LookupEntries(benchmark::State& state) {
  const auto rows = catalogue(static_cast<int>(state.range(0)), 6);
  for (auto _ : state) benchmark::DoNotOptimize(mw::lookup_entries(rows, "p-500", ""));
}
BENCHMARK(BM_LookupEntries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LookupExpansionMove(benchmark::State& state) {
  mw::ListModel<mw::LookupProduct> results;
  results.replace(catalogue(static_cast<int>(state.range(0)), 6));
  mw::LookupEntriesModel model;
  // The model is handed the list's address; results is declared first and so is destroyed after
  // the model.
  model.set_results(&results);
  bool flip = false;
  for (auto _ : state) {
    // Alternating the ids, p-900 first, makes each call name a different product from the one
    // before.
    model.set_expanded_product_id(flip ? "p-10" : "p-900");
    flip = !flip;
  }
}
BENCHMARK(BM_LookupExpansionMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
