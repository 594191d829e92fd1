// A program killed at any point of a sync cycle leaves every card whole: the
// cycle's card writes land together or not at all.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/sync/sync_cycle.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

constexpr int kRecipients = 200;

// Recipient i has customer 7000 + i, the same customer `orders` gives order 5000 + i, so each
// order finds its card: person-003 gets order 5003.
std::vector<github::ProjectRecipient> recipients() {
  std::vector<github::ProjectRecipient> out;
  for (int i = 0; i < kRecipients; ++i) {
    out.push_back({.item_id = fmt::format("PVTI_{}", i),
                   .recipient_key = fmt::format("person-{:03}", i),
                   .shopify_profile_url = fmt::format("https://admin.shopify.com/store/s/customers/{}", 7000 + i)});
  }
  return out;
}

std::vector<OrderShipment> orders(int cycle) {
  std::vector<OrderShipment> out;
  for (int i = 0; i < kRecipients; ++i) {
    // The status flips with the cycle number, so each cycle has a new status to write on the
    // cards.
    out.push_back({.order = {.legacy_resource_id = fmt::format("{}", 5000 + i),
                             .customer = {.legacy_resource_id = fmt::format("{}", 7000 + i)}},
                   .shipment = {.status = cycle % 2 ? "In Transit" : "Delivered"}});
  }
  return out;
}

// The store part of one cycle after another, until the process is killed.
[[noreturn]] void run_cycles(const std::filesystem::path& file) {
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDERR_FILENO);
  auto db = SqliteRepository::open(file);
  // `_exit` skips the exit handlers and output buffers copied from the parent; code 2 then fails
  // the parent's check for a death by signal.
  if (!db) ::_exit(2);
  const auto people = recipients();
  for (int cycle = 0;; ++cycle) {
    const CustomerIds ids = write_cycle_recipients(**db, people);
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    (void)store_cycle_cards(**db, people, cards_from_orders(people, ids, orders(cycle), now));
  }
}

TEST(SyncCycleKilled, NoCardIsLeftWithoutItsNames) {
  test::TempEnv env;
  const auto file = env.root() / "merrowin.db";
  {
    // The block closes this connection before the first fork, because a SQLite connection must not
    // be carried into a child process.
    auto db = SqliteRepository::open(file).value();
    for (const auto& r : recipients()) {
      ASSERT_TRUE(db->upsert_recipient({.recipient_id = r.recipient_key}));
      ASSERT_TRUE(db->upsert_card({.card_id = r.recipient_key,
                                   .recipient_id = r.recipient_key,
                                   .product_names = {"Headset", "Strap", "Case"}}));
    }
  }
  const unsigned seed = std::random_device{}();
  // Shows the seed on failure, so the same row of delays can be run again.
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_ms(5, 120);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) run_cycles(file);
    // Between 5 and 120 ms, so the kills land at different points of the child's work.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    ::kill(child, SIGKILL);
    // Waiting reaps the child, so its file locks are gone before the database is read.
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the cycles ended on their own: " << status;

    EXPECT_EQ(test::raw_rows(file, "SELECT COUNT(*) FROM cards"), (test::Rows{{std::to_string(kRecipients)}}));
    // A card that lost all its names gives NULL from group_concat; IS NOT counts NULL as
    // different, where <> would let that card pass.
    EXPECT_EQ(test::raw_rows(file,
                             "SELECT card_id FROM cards c WHERE (SELECT group_concat(name, ',') FROM "
                             "(SELECT name FROM card_product_names n WHERE n.card_id = c.card_id ORDER BY position)) "
                             "IS NOT 'Headset,Strap,Case'"),
              test::Rows{})
        << "round " << round;
  }
}

}  // namespace
}  // namespace mw
