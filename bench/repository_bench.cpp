// The local store at the size of a busy install: 10,000 cards with three
// product names and two notes each. load_cards should stay within 1.5x the
// time of its three SELECTs stepped bare through the C API, and upsert_card
// within 3x one transaction of its statements run bare; the *VsBare
// benchmarks time both in turn and print the ratio.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/db/repository.h"

namespace mw {
namespace {

// The fill, the size checks, the items counts and the index wrap-around all use this one number,
// so changing it keeps them in step.
constexpr int kCards = 10000;

// Depends on nothing but i, so a second call with the same i rebuilds the stored card exactly and
// the upsert benchmarks rewrite it unchanged. For i = 42 it gives card-00042, order id 5000042,
// order name #1042 and last_updated_at 1700000042. The zero padding makes the text order of the
// ids match their number order.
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
    // mkdtemp overwrites the six X's in templ itself, so the folder's real name is known only
    // after this call and dir must be set from templ below it.
    if (!::mkdtemp(templ.data())) std::abort();
    dir = templ;
    auto opened = SqliteRepository::open(dir / "merrowin.db");
    if (!opened) std::abort();
    repo = *opened;
    for (int i = 0; i < kCards; ++i) {
      // A missing card would make every later timing describe a smaller store, so a failed write
      // ends the whole run.
      if (!repo->upsert_card(sample_card(i))) std::abort();
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor. The body
  // runs before the members are destroyed, so this object still holds repo while the folder is
  // removed.
  ~Store() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The first caller pays for the fill. Each benchmark therefore calls this before its timed loop,
// and later ones reuse the same database, which is removed at normal exit.
Store& store() {
  static Store s;
  return s;
}

void BM_LoadCards(benchmark::State& state) {
  auto& repo = *store().repo;
  for (auto _ : state) {
    auto cards = repo.load_cards();
    // A short result would look like a fast one, so the full count is checked and not just
    // success.
    if (!cards || cards->size() != kCards) state.SkipWithError("load_cards failed");
    // Keeps the compiler from dropping the result. The cards are freed at the end of the loop
    // body, so their destruction is part of the measured time.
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
      // SQLite types belong to the value, not the column, so the type is asked anew in each row.
      // NULLs take the text branch and give a null pointer with length 0.
      if (sqlite3_column_type(stmt, i) == SQLITE_INTEGER) {
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
      } else {
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
        // Must follow the text call: that one may convert the value, and the length is then that
        // of the converted UTF-8 text.
        benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
      }
    }
  }
  sqlite3_finalize(stmt);
}

// load_cards' three statements, stepped bare.
void bare_card_selects(sqlite3* db) {
  // A change to the statements in load_cards has to be made here too, or the ratio compares
  // different work.
  step_all(db,
           "SELECT card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, "
           "recipient_name, email, shipment_status, shipment_status_date, partial_data, is_unassigned, "
           "unassigned_customer_name, last_updated_at, product_refs_json, github_issue_number FROM cards "
           "ORDER BY card_id");
  step_all(db, "SELECT card_id, name FROM card_product_names ORDER BY card_id, position");
  step_all(db, "SELECT card_id, note_date, content, author FROM notes ORDER BY card_id, id DESC");
}

void BM_BareCardSelects(benchmark::State& state) {
  sqlite3* db = nullptr;
  // A read-only open creates no file, so store() has to have built the database first, as it does
  // while this call's path is formed. The open stays outside the timed loop.
  sqlite3_open_v2((store().dir / "merrowin.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : state) {
    bare_card_selects(db);
  }
  sqlite3_close_v2(db);
  state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_BareCardSelects)->Unit(benchmark::kMillisecond);

// Times `ours` and `bare` in turn, so both meet the same load on the machine,
// and reports each one's mean and their ratio.
template <class Ours, class Bare>
void time_against_bare(benchmark::State& state, Ours&& ours, Bare&& bare) {
  using Clock = std::chrono::steady_clock;
  // The braces matter: they start both totals at zero.
  Clock::duration ours_total{}, bare_total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    ours();
    const auto middle = Clock::now();
    bare();
    // The middle reading ends one side and starts the other, so two calls need three clock
    // readings. The library's own time per iteration covers both sides together; only the counters
    // tell them apart.
    ours_total += middle - start;
    bare_total += Clock::now() - middle;
  }
  const auto mean_us = [&](Clock::duration total) {
    // Twenty iterations totalling 400 ms give 20,000 us.
    return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
  };
  state.counters["ours_us"] = mean_us(ours_total);
  state.counters["bare_us"] = mean_us(bare_total);
  // Both means divide by the same count, so this equals the ratio of the totals: 30 ms against 20
  // ms gives 1.5, just at the limit for load_cards.
  state.counters["ratio"] = mean_us(ours_total) / mean_us(bare_total);
}

void BM_LoadCardsVsBare(benchmark::State& state) {
  auto& repo = *store().repo;
  sqlite3* db = nullptr;
  sqlite3_open_v2((store().dir / "merrowin.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  time_against_bare(
      state,
      [&] {
        // The cards die when this lambda returns, before the middle clock reading, so freeing them
        // counts as load_cards' time.
        auto cards = repo.load_cards();
        if (!cards || cards->size() != kCards) state.SkipWithError("load_cards failed");
        benchmark::DoNotOptimize(cards);
      },
      [&] { bare_card_selects(db); });
  sqlite3_close_v2(db);
}
BENCHMARK(BM_LoadCardsVsBare)->Unit(benchmark::kMillisecond)->Iterations(20);

// upsert_card's statements for a stored card rewritten unchanged, prepared
// once and run in one transaction on a connection of their own.
class BareUpsert {
 public:
  // Opens without the create flag and prepares against existing tables, so the file must already
  // hold the schema.
  explicit BareUpsert(const std::filesystem::path& file) {
    sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    // Both settings belong to the connection, so this one needs its own. SQLite ignores a
    // foreign_keys change inside a transaction, hence its place before any BEGIN.
    sqlite3_exec(db_, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    for (const char* sql : kStatements) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
      // Keeps the order of kStatements, because run() picks its statements by index, 0 to 3.
      statements_.push_back(stmt);
    }
  }
  ~BareUpsert() {
    for (sqlite3_stmt* stmt : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  void run(const Card& c) {
    // Takes the write lock at once instead of at the first write.
    sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* row = statements_[0];
    // An unset field is bound as NULL, while an empty string stays an empty text.
    const auto text = [](sqlite3_stmt* s, int i, const std::optional<std::string>& v) {
      if (v) {
        sqlite3_bind_text(s, i, v->c_str(), static_cast<int>(v->size()), SQLITE_STATIC);
      } else {
        sqlite3_bind_null(s, i);
      }
    };
    // Parameter numbers start at 1 and follow the column list of the INSERT; a column added there
    // shifts the numbers after it.
    text(row, 1, c.card_id);
    text(row, 2, c.recipient_id);
    text(row, 3, c.shopify_order_id);
    text(row, 4, c.shopify_order_name);
    text(row, 5, c.shopify_customer_id);
    text(row, 6, c.recipient_name);
    text(row, 7, c.email);
    text(row, 8, c.shipment_status);
    text(row, 9, c.shipment_status_date);
    sqlite3_bind_int(row, 10, c.partial_data);
    sqlite3_bind_int(row, 11, c.is_unassigned);
    text(row, 12, c.unassigned_customer_name);
    sqlite3_bind_int64(row, 13, c.last_updated_at.value_or(0));
    text(row, 14, c.product_refs_json);
    step_done(row);
    // The old names go first, since a card that shrinks from three names to two would otherwise
    // keep the one at position 2.
    text(statements_[1], 1, c.card_id);
    step_done(statements_[1]);
    for (std::size_t i = 0; i < c.product_names.size(); ++i) {
      text(statements_[2], 1, c.card_id);
      sqlite3_bind_int64(statements_[2], 2, static_cast<sqlite3_int64>(i));
      text(statements_[2], 3, c.product_names[i]);
      step_done(statements_[2]);
    }
    // The stored notes are read and dropped; an unchanged card has none to write.
    text(statements_[3], 1, c.card_id);
    step_done(statements_[3]);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  // For a stored card the conflict clause updates the existing row, with "excluded" standing for
  // the values just offered. Columns it does not list, such as github_issue_number, keep what they
  // hold.
  static constexpr const char* kStatements[] = {
      "INSERT INTO cards ( card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, "
      "recipient_name, email, shipment_status, shipment_status_date, partial_data, is_unassigned, "
      "unassigned_customer_name, last_updated_at, product_refs_json ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11, ?12, ?13, ?14) ON CONFLICT(card_id) DO UPDATE SET recipient_id = excluded.recipient_id, "
      "shopify_order_id = excluded.shopify_order_id, shopify_order_name = excluded.shopify_order_name, "
      "shopify_customer_id = excluded.shopify_customer_id, recipient_name = excluded.recipient_name, "
      "email = excluded.email, shipment_status = excluded.shipment_status, "
      "shipment_status_date = excluded.shipment_status_date, partial_data = excluded.partial_data, "
      "is_unassigned = excluded.is_unassigned, unassigned_customer_name = excluded.unassigned_customer_name, "
      "last_updated_at = excluded.last_updated_at, product_refs_json = excluded.product_refs_json",
      "DELETE FROM card_product_names WHERE card_id = ?1",
      "INSERT INTO card_product_names (card_id, position, name) VALUES (?1, ?2, ?3)",
      "SELECT note_date, content FROM notes WHERE card_id = ?1",
  };

  // Runs the statement to its end, discarding rows. The reset is required before the next round,
  // as SQLite refuses to bind to a statement that has been stepped and not reset.
  static void step_done(sqlite3_stmt* stmt) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

void BM_UpsertCardVsBare(benchmark::State& state) {
  auto& repo = *store().repo;
  BareUpsert bare(store().dir / "merrowin.db");
  int i = 0;
  time_against_bare(
      state,
      [&] {
        if (!repo.upsert_card(sample_card(i))) state.SkipWithError("upsert_card failed");
      },
      [&] {
        bare.run(sample_card(i));
        // Advances only after the second side has run, so both write the same card in each round.
        // Building the card is timed on both sides.
        i = (i + 1) % kCards;
      });
}
// With i starting at 0, 300 rounds touch cards 0 to 299 and never wrap.
BENCHMARK(BM_UpsertCardVsBare)->Unit(benchmark::kMicrosecond)->Iterations(300);

// Rewrites stored cards unchanged: the sync cycle's common case.
void BM_UpsertCard(benchmark::State& state) {
  auto& repo = *store().repo;
  int i = 0;
  for (auto _ : state) {
    if (!repo.upsert_card(sample_card(i))) state.SkipWithError("upsert_card failed");
    // Goes from 9999 back to 0, so the index stays among the filled cards and each call meets a
    // stored one.
    i = (i + 1) % kCards;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpsertCard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mw
