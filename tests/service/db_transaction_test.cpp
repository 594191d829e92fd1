// Every operation is all or nothing: a statement that fails part-way leaves
// the file as it was, and no other connection ever sees an operation half done.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "service/db/repository.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::Rows;

class Transactions : public test::DbTest {
 protected:
  // The database file and its write-ahead log, byte for byte.
  std::string file_bytes() { return test::read_text(path) + "|wal|" + test::read_text(path.string() + "-wal"); }
};

TEST_F(Transactions, AStatementFailingPartWayLeavesTheFileAsItWas) {
  struct Case {
    const char* name;
    const char* trigger;  // makes a statement after the first write fail
    std::function<DbResult<void>(SqliteRepository&)> operation;
  };
  const Case cases[] = {
      {"upsert_card: a new product name", "BEFORE INSERT ON card_product_names",
       [](SqliteRepository& r) {
         return r.upsert_card({.card_id = "c1", .shipment_status = "Delivered", .product_names = {"X", "Y", "Z"}});
       }},
      {"upsert_notes_for_card: the second note", "BEFORE INSERT ON notes WHEN NEW.content = 'two'",
       [](SqliteRepository& r) {
         const Note notes[] = {{"2025-01-03", "one", "ann"}, {"2025-01-03", "two", "ann"}};
         return r.upsert_notes_for_card("c1", notes, {});
       }},
      {"delete_product: the product row after its units", "BEFORE DELETE ON products",
       [](SqliteRepository& r) { return r.delete_product("p1"); }},
      {"enqueue_pending_edit: the new edit after the replaced one", "BEFORE INSERT ON pending_edits",
       [](SqliteRepository& r) { return r.enqueue_pending_edit("card", "c1", "UpdateCardBody", "new"); }},
  };
  add_card("c1", {{"2025-01-01", "old", std::nullopt}});
  ASSERT_TRUE(repo->upsert_card({.card_id = "c1", .product_names = {"A", "B"}, .notes = {{"2025-01-01", "old", {}}}}));
  add_product("p1", "Headset");
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "S1", .product_id = "p1", .state = "Available"}));
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "c1", "UpdateCardBody", "old"));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec(std::string("CREATE TRIGGER fault ") + c.trigger + " BEGIN SELECT RAISE(ABORT, 'injected'); END;");
    const std::string before = file_bytes();
    const DbResult<void> result = c.operation(*repo);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "injected");
    EXPECT_TRUE(file_bytes() == before) << "the file changed";
    exec("DROP TRIGGER fault");
    // Nothing was left open: the same operation now goes through.
    EXPECT_TRUE(c.operation(*repo));
    ASSERT_TRUE(
        repo->upsert_card({.card_id = "c1", .product_names = {"A", "B"}, .notes = {{"2025-01-01", "old", {}}}}));
    add_product("p1", "Headset");
    ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "S1", .product_id = "p1", .state = "Available"}));
  }
}

TEST_F(Transactions, AnotherConnectionNeverSeesACardWithoutItsNames) {
  const auto card = [](int i) {
    return Card{.card_id = "c1",
                .shipment_status = i % 2 ? "Packing" : "Preparing",
                .product_names = {"N" + std::to_string(i), "Strap", "Case"},
                // A new date replaces the stored note: deleted, then inserted again.
                .notes = {{"2025-01-0" + std::to_string(1 + i % 3), "packed", std::nullopt}}};
  };
  ASSERT_TRUE(repo->upsert_card(card(0)));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 1; i < 300; ++i) {
      if (!repo->upsert_card(card(i))) ADD_FAILURE() << "upsert_card failed";
    }
    done = true;
  });
  // The debug bridge's read-only query runs on a connection of its own.
  int reads = 0;
  while (!done || reads < 20) {
    auto seen = repo->run_read_only_query(
        "SELECT (SELECT COUNT(*) FROM card_product_names WHERE card_id = 'c1') AS names, "
        "(SELECT COUNT(*) FROM notes WHERE card_id = 'c1') AS notes");
    ASSERT_TRUE(seen) << seen.error();
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0][0].second, "3") << "read " << reads;
    EXPECT_EQ((*seen)[0][1].second, "1") << "read " << reads;
    ++reads;
  }
  writer.join();
}

}  // namespace
}  // namespace mw
