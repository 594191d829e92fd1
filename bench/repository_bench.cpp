// The local store at the size of a busy install: 10,000 cards with three
// product names and two notes each. load_cards should stay within 3x the time
// of its three SELECTs stepped bare through the C API (BM_BareCardSelects).

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "service/db/repository.h"

namespace mw {
namespace {

constexpr int kCards = 10000;

Card sample_card(int i) {
  return Card{
      .card_id = fmt::format("card-{:05}", i),
      .recipient_name = fmt::format("Recipient {}", i),
      .shopify_order_id = fmt::format("{}", 5000000 + i),
      .shopify_order_name = fmt::format("#{}", 1000 + i),
      .shopify_customer_id = fmt::format("{}", 7000000 + i),
      .email = fmt::format("person{}@example.com", i),
      .shipment_status = "In Transit",
      .shipment_status_date = "2025-03-01",
      .last_updated_at = 1700000000 + i,
      .product_names = {"Headset", "Charger", "Strap"},
      .product_refs_json = R"([{"product_id":"p1","serial_id":"S-1","product_name":"Headset"}])",
      .notes = {{"2025-03-02", fmt::format("Shipped with tracking {}", i), "ops"},
                {"2025-03-01", "Packed and labelled", "ops"}},
  };
}

// One database for the whole run, filled once.
struct Store {
  std::filesystem::path dir;
  std::shared_ptr<SqliteRepository> repo;

  Store() {
    std::string templ = (std::filesystem::temp_directory_path() / "mw-bench.XXXXXX").string();
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    auto opened = SqliteRepository::open(dir / "merrowin.db");
    if (!opened) std::abort();
    repo = *opened;
    for (int i = 0; i < kCards; ++i) {
      if (!repo->upsert_card(sample_card(i))) std::abort();
    }
  }
  ~Store() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Store& store() {
  static Store s;
  return s;
}

void BM_LoadCards(benchmark::State& state) {
  auto& repo = *store().repo;
  for (auto _ : state) {
    auto cards = repo.load_cards();
    if (!cards || cards->size() != kCards) state.SkipWithError("load_cards failed");
    benchmark::DoNotOptimize(cards);
  }
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_LoadCards)->Unit(benchmark::kMillisecond);

// Steps the statement and reads every column of every row as SQLite hands it
// over, building nothing.
void step_all(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  const int columns = sqlite3_column_count(stmt);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) {
      if (sqlite3_column_type(stmt, i) == SQLITE_INTEGER) {
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
      } else {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
      }
    }
  }
  sqlite3_finalize(stmt);
}

void BM_BareCardSelects(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((store().dir / "merrowin.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    step_all(db,
             "SELECT card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, "
             "recipient_name, email, shipment_status, shipment_status_date, partial_data, is_unassigned, "
             "unassigned_customer_name, last_updated_at, product_refs_json, github_issue_number FROM cards "
             "ORDER BY card_id");
    step_all(db, "SELECT card_id, name FROM card_product_names ORDER BY card_id, position");
    step_all(db, "SELECT card_id, note_date, content, author FROM notes ORDER BY card_id, id DESC");
  }
  sqlite3_close_v2(db);
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BareCardSelects)->Unit(benchmark::kMillisecond);

// Rewrites stored cards unchanged: the sync cycle's common case.
void BM_UpsertCard(benchmark::State& state) {
  auto& repo = *store().repo;
  int i = 0;
  for (auto _ : state) {
    if (!repo.upsert_card(sample_card(i))) state.SkipWithError("upsert_card failed");
    i = (i + 1) % kCards;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpsertCard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mw
