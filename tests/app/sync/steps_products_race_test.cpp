// Products and units stored while the products sync lists GitHub (issue 48,
// fault 3): the sync removes only what its listing could have seen, so a
// product or unit stored after the listing began stays.
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/actions/product_actions.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/unit_issues.h"
#include "app/sync/products_sync.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The sync takes a product's id from the JSON block in the body and its name from the title, so a
// row needs both. Only product_id is set in the block, which leaves a listed product without an
// image or a store address.
json product_issue(int number, const std::string& title, const std::string& id) {
  return {{"number", number},
          {"title", title},
          {"body", github::wrap_json_block(github::product_issue_json({.product_id = id}))},
          {"url", ""}};
}

// Serves both as the key of the fake's answer and as the key for counting calls, so it has to
// match the path the sync asks for.
std::string sub_issues_path(int number) {
  return std::string("repos/") + kRepo + "/issues/" + std::to_string(number) + "/sub_issues";
}

// Both lookups fail the test when the database reports an error, and return false for an error as
// well as for a missing row. An EXPECT_FALSE on them therefore can't pass unnoticed on a failed
// read.
struct ProductsRace : StepsTest {
  bool product(const std::string& id) {
    auto got = db->get_product(id);
    EXPECT_TRUE(got);
    return got && *got;
  }
  bool unit(const std::string& product_id, const std::string& serial) {
    auto got = db->get_product_unit(product_id, serial);
    EXPECT_TRUE(got);
    return got && *got;
  }
};

// Two threads meet here: the sync runs on its own thread and is held inside its sub-issue request,
// while the test thread stores rows. By then the issue list has been answered, so what is stored
// now can't be in it.
TEST_F(ProductsRace, AProductOrUnitStoredDuringTheListingStays) {
  struct Case {
    const char* what;
    std::function<void(SqliteRepository&)> before;  // stored before the sync
    std::function<void(SqliteRepository&)> during;  // stored while it lists
    std::vector<std::pair<std::string, std::string>> units_kept;
  };
  const std::vector<Case> cases = {
      {"a product with its issue and two units, one without an issue",
       [](SqliteRepository&) {},
       [](SqliteRepository& db) {
         // A failed ASSERT inside this lambda leaves the lambda, not the test; the checks after
         // the join still run.
         actions::store_added_product(db, actions::new_product("kit", "Kit Case", std::nullopt));
         ASSERT_TRUE(db.set_product_issue_number("kit", 200));
         ASSERT_TRUE(actions::add_unit(db, "kit", "L-1"));
         // Issue 201 is missing from the sub-issue answer and L-2 has no issue at all, so the two
         // units cover both ways of being unknown to the listing.
         ASSERT_TRUE(db.set_serial_issue_number("kit", "L-1", 201));
         ASSERT_TRUE(actions::add_unit(db, "kit", "L-2"));
       },
       {{"kit", "L-1"}, {"kit", "L-2"}}},
      {"a product stored earlier that gets its issue now",
       [](SqliteRepository& db) {
         actions::store_added_product(db, actions::new_product("kit", "Kit Case", std::nullopt));
       },
       [](SqliteRepository& db) { ASSERT_TRUE(db.set_product_issue_number("kit", 200)); },
       {}},
      {"a unit of a product whose issue was closed",
       [](SqliteRepository& db) {
         // Issue 8 is not in the listing, just like issue 9 of "gone" below. The difference is the
         // unit added during the listing, and it has to keep the whole product.
         ASSERT_TRUE(db.upsert_product({.product_id = "kit", .name = "Kit Case", .github_issue_number = 8}));
       },
       [](SqliteRepository& db) { ASSERT_TRUE(actions::add_unit(db, "kit", "K-1")); },
       {{"kit", "K-1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one database, so the product left by the case before must go first, or
    // "before" would not decide what is stored.
    ASSERT_TRUE(db->delete_product("kit"));
    // Stored before the listing, its issue closed: removed as before.
    ASSERT_TRUE(db->upsert_product({.product_id = "gone", .name = "Gone", .github_issue_number = 9}));
    ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "G-1", .product_id = "gone", .state = "Available"}));
    c.before(*db);
    // Only issue 1 is open. Issues 8, 9 and 200 are absent, which would make their products stale
    // if absence alone decided it.
    gh.ok({"issue", "list"}, json::array({product_issue(1, "Lens", "lens")}).dump());
    // The delay is the window for c.during: 1500 ms against a poll of 5 ms below.
    gh.on({.args_prefix = {"api", sub_issues_path(1)}, .stdout_text = "[]", .delay_ms = 1500});

    // The wait looks for a change from this number, so a call recorded in an earlier case is not
    // taken for this sync's request.
    const std::size_t listed_before = calls_of({"api", sub_issues_path(1)}).size();
    // Atomic because the test thread reads it while the sync may still write it. The plain count
    // is read after the join, which orders the two accesses.
    std::atomic<bool> done = false;
    std::expected<std::size_t, std::string> count = 0;
    // Starts before the thread and ends after the join, so the captured log covers the whole sync.
    testing::internal::CaptureStderr();
    std::thread sync([&] {
      count = sync::sync_products(*issues, *db, nullptr);
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Seeing the sub-issue request proves that the issue list was read already, since the number 1
    // in the path comes from that list.
    while (calls_of({"api", sub_issues_path(1)}).size() == listed_before) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the sub-issue listing never started";
      std::this_thread::sleep_for(5ms);
    }
    c.during(*db);
    EXPECT_FALSE(done) << "the listing ended before the store: the case tests nothing";
    sync.join();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(count) << count.error();

    EXPECT_TRUE(product("kit"));
    for (const auto& [product_id, serial] : c.units_kept) EXPECT_TRUE(unit(product_id, serial)) << serial;
    EXPECT_THAT(log, Not(HasSubstr("Removed stale product: Kit Case")));
    // The control: a product and its unit stored before the listing are still removed, so the
    // checks on "kit" don't pass merely because nothing is removed at all.
    EXPECT_FALSE(product("gone"));
    EXPECT_FALSE(unit("gone", "G-1"));
    EXPECT_THAT(log, HasSubstr("[sync] Removed stale product: Gone (GH Issue no longer open)\n"));
    EXPECT_TRUE(product("lens"));
  }
}

// An image given to the product while the fill waits for the store: the fill
// writes the store's image only where the product still has none and the
// user has not saved it since, and never edits the issue itself.
TEST_F(ProductsRace, AnImageGivenDuringTheStoreFetchIsKept) {
  struct Case {
    const char* what;
    bool by_the_user;  // the user's pick, whose edit reaches the issue during the fetch; else another writer's
    std::string log;
  };
  const std::vector<Case> cases = {
      {"picked by the user", true, "[sync_products] Kept product lens as saved: the user changed it during the read\n"},
      {"written by another worker", false,
       "[sync_products] Kept the image of product lens: it was given one during the fetch\n"},
  };
  const std::string picked = "https://raw.example/images/lens.jpg";
  // Runs on the server's thread while the test thread is blocked inside sync_products, which
  // places the change between the sync's read of the product and its write of the image. Each case
  // sets it anew before its sync.
  std::function<void()> while_the_store_is_asked;
  std::atomic<bool> asked = false;
  server().routes().Get(
      R"(/shop/admin/api/2024-01/products/(\d+)\.json)", [&](const httplib::Request&, httplib::Response& res) {
        // The exchange lets the change happen once per case, however often the route is asked;
        // asked is reset before each run.
        if (!asked.exchange(true)) while_the_store_is_asked();
        res.set_content(R"({"product":{"images":[{"src":"http://store.invalid/lens.png"}]}})", "application/json");
      });
  start_server();
  const shopify::ShopifyClient store{"shop", "tok"};
  const std::string shop_url = "https://admin.shopify.com/store/shop/products/77";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(db->delete_product("lens"));
    // A store address and no image in the body: this is what makes the sync ask the store for one.
    const json listed = json::array({{{"number", 41},
                                      {"title", "Lens"},
                                      {"body", github::wrap_json_block(github::product_issue_json(
                                                   {.product_id = "lens", .shopify_product_url = shop_url}))},
                                      {"url", ""}}});
    gh.ok({"issue", "list"}, listed.dump());
    gh.ok({"api", sub_issues_path(41)}, "[]");
    gh.ok({"issue", "edit"}, "");
    const std::size_t edits_before = calls_of({"issue", "edit"}).size();
    asked = false;
    while_the_store_is_asked = [&] {
      if (!c.by_the_user) {
        // Writes the row directly and queues nothing, so no issue edit may appear in this case.
        ASSERT_TRUE(db->set_product_image_url("lens", picked));
        return;
      }
      // The user's pick queues an edit, and try_queued_edit applies it at once. The queue is empty
      // again when the fetch returns, so the sync can't learn of the change from a waiting edit.
      actions::store_product_image_url(*db, "lens", picked);
      const std::vector<PendingEdit> edits = queued();
      ASSERT_EQ(edits.size(), 1u);
      auto tried = actions::try_queued_edit(*db, *issues, edits[0].id);
      ASSERT_TRUE(tried) << tried.error().message();
    };

    testing::internal::CaptureStderr();
    auto count = sync::sync_products(*issues, *db, &store);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(count) << count.error();

    EXPECT_EQ(db->get_product("lens").value()->image_url, picked);
    EXPECT_THAT(log, HasSubstr(c.log));
    // An edit made by the fill itself would still be waiting here.
    EXPECT_TRUE(queued().empty());
    const auto edits = calls_of({"issue", "edit"});
    // One more edit than before for the user's pick, none for the other writer. The loop then
    // checks that what was sent carries the picked address and not the store's.
    ASSERT_EQ(edits.size(), edits_before + (c.by_the_user ? 1 : 0));
    for (std::size_t i = edits_before; i < edits.size(); ++i) {
      EXPECT_THAT(handed(edits[i]), HasSubstr(picked));
      EXPECT_THAT(handed(edits[i]), Not(HasSubstr("store.invalid")));
    }
  }
}

}  // namespace
}  // namespace mw::test
