// One sync cycle's local-store work at the size of a large install: 2,000
// project recipients and 2,000 tagged orders (one in ten without recipient),
// written over stored cards that were "Preparing" with one unit each, so that
// every matched card changes status and cascades to its unit. The whole pass
// should stay under 300 ms; "of_budget" is its mean time over 300 ms.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/sync/sync_cycle.h"

namespace mw {
namespace {

constexpr int kRecipients = 2000;
constexpr int kOrders = 2000;

std::vector<github::ProjectRecipient> sample_recipients() {
  std::vector<github::ProjectRecipient> recipients;
  for (int i = 0; i < kRecipients; ++i) {
    recipients.push_back(
        {.item_id = fmt::format("PVTI_{}", i),
         .recipient_key = fmt::format("person-{:04}", i),
         .discord_user_id = fmt::format("{}", 9000000 + i),
         .shopify_profile_url = fmt::format("https://admin.shopify.com/store/s/customers/{}", 7000 + i),
         .purpose = "Beta",
         .purpose_color = "#00ff00",
         .product_names = {"Headset", "Strap"}});
  }
  return recipients;
}

std::vector<OrderShipment> sample_orders() {
  std::vector<OrderShipment> orders;
  for (int i = 0; i < kOrders; ++i) {
    const int customer = i % 10 == 9 ? 100000 + i : 7000 + i;
    orders.push_back({.order = {.legacy_resource_id = fmt::format("{}", 5000000 + i),
                                .name = fmt::format("#{}", 1000 + i),
                                .customer = {.legacy_resource_id = fmt::format("{}", customer),
                                             .first_name = "Pat",
                                             .last_name = fmt::format("{}", i),
                                             .email = fmt::format("p{}@example.com", i)}},
                      .shipment = {.status = "In Transit", .product_ids = {"8123"}}});
  }
  return orders;
}

// A fresh database holding last cycle's state: every recipient's card
// "Preparing" with one unit of a shipped product on it.
std::shared_ptr<SqliteRepository> fresh_store(const std::filesystem::path& dir, int run) {
  auto opened = SqliteRepository::open(dir / fmt::format("merrowin-{}.db", run));
  if (!opened) std::abort();
  auto db = *opened;
  (void)db->upsert_product({.product_id = "P", .name = "Headset", .shopify_product_url = "https://s/products/8123"});
  for (int i = 0; i < kRecipients; ++i) {
    const std::string id = fmt::format("person-{:04}", i);
    (void)db->upsert_recipient({.recipient_id = id});
    (void)db->upsert_card({.card_id = id,
                           .recipient_id = id,
                           .shipment_status = "Preparing",
                           .notes = {{"2025-03-01", "Packed", "ops"}}});
    (void)db->upsert_serial_instance({.serial_id = fmt::format("S-{}", i),
                                      .product_id = "P",
                                      .state = "Assigned",
                                      .assigned_card_id = id,
                                      .github_issue_number = 100 + i});
  }
  return db;
}

void BM_SyncCycleLocalStore(benchmark::State& state) {
  std::string templ = (std::filesystem::temp_directory_path() / "mw-sync-bench.XXXXXX").string();
  if (!::mkdtemp(templ.data())) std::abort();
  const std::filesystem::path dir = templ;
  const auto recipients = sample_recipients();
  const auto orders = sample_orders();
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The cycle logs a line per recipient and per unit; keep them off the report.
  const int saved_stderr = ::dup(STDERR_FILENO);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  int run = 0;
  std::chrono::steady_clock::duration total{};
  for (auto _ : state) {
    state.PauseTiming();
    auto db = fresh_store(dir, run++);
    ::dup2(null_fd, STDERR_FILENO);
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    const CustomerIds ids = write_cycle_recipients(*db, recipients);
    const CycleCards cards = cards_from_orders(recipients, ids, orders, now);
    const StoredCards stored = store_cycle_cards(*db, recipients, cards);
    benchmark::DoNotOptimize(stored.entries.size());
    total += std::chrono::steady_clock::now() - start;

    state.PauseTiming();
    ::dup2(saved_stderr, STDERR_FILENO);
    if (*db->count_pending_edits() != kOrders - kOrders / 10) std::abort();  // every matched unit cascaded
    state.ResumeTiming();
  }
  const double mean_ms =
      std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
  state.counters["cycle_ms"] = mean_ms;
  state.counters["of_budget"] = mean_ms / 300.0;
  ::close(null_fd);
  ::close(saved_stderr);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SyncCycleLocalStore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace mw
