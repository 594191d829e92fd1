/*
 * Tests the periodic check that reloads the catalogue from the store when a flag says it changed,
 * and then runs the lookup's search again. Each test sets the flag by hand, runs ticks on its own
 * thread and looks at the catalogue, the flag and the search texts the window raised. The fixture
 * records those texts in a list, so one rerun shows as one entry. The window must exist before the
 * handler is attached.
 */
#include "app/dashboard/catalog_poll.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

class CatalogPoll : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    window = test::create_window();
    ASSERT_TRUE(window);
    window->on_lookup_search_changed([this](const std::string& text) { raised.push_back(text); });
  }

  void tick(SqliteRepository* database) {
    poll_catalog_changes(dirty, WeakWindow(window.get(), std::this_thread::get_id()), catalogue, database);
  }

  std::shared_ptr<MainWindow> window;
  std::atomic<bool> dirty = false;
  std::vector<CatalogueEntry> catalogue;
  std::vector<std::string> raised;
};

TEST_F(CatalogPoll, IdleTicksDoNothingAndSetsBetweenTicksReloadOnce) {
  add_product("p1", "Mug");
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "SN1", .product_id = "p1", .state = "Available"}));
  tick(repo.get());
  EXPECT_TRUE(catalogue.empty());
  EXPECT_TRUE(raised.empty());

  // Setting the text raises nothing by itself: the single "mu" expected below comes from the tick.
  window->set_lookup_search_text("mu");
  dirty = true;
  dirty = true;  // two changes within one interval
  tick(repo.get());
  tick(repo.get());
  ASSERT_EQ(catalogue.size(), 1u);
  EXPECT_EQ(catalogue[0].product.name, "Mug");
  ASSERT_EQ(catalogue[0].units.size(), 1u);
  EXPECT_EQ(catalogue[0].units[0].serial_id, "SN1");
  EXPECT_EQ(raised, (std::vector<std::string>{"mu"}));
  EXPECT_FALSE(dirty);
}

TEST_F(CatalogPoll, WithoutADatabaseTheCatalogueEmptiesAndTheSearchStillReruns) {
  // A leftover entry shows that the catalogue is really emptied and not just left unfilled.
  catalogue.push_back({Product{.product_id = "stale", .name = "Stale"}, {}});
  dirty = true;
  tick(nullptr);
  EXPECT_TRUE(catalogue.empty());
  EXPECT_EQ(raised, (std::vector<std::string>{""}));
}

TEST_F(CatalogPoll, AGoneWindowStopsTheTickButClearsTheFlag) {
  add_product("p1", "Mug");
  window.reset();
  dirty = true;
  // The store holds a product, so an empty catalogue shows that the tick stopped before loading.
  poll_catalog_changes(dirty, WeakWindow(nullptr, std::this_thread::get_id()), catalogue, repo.get());
  EXPECT_TRUE(catalogue.empty());
  EXPECT_FALSE(dirty);
}

}  // namespace
}  // namespace mw
