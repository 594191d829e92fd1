// Adding a product or a unit: what each operation stores at once, and what
// its issue worker files and stores, against a real store and the fake gh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <ranges>
#include <thread>

#include "app/actions/product_actions.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/unit_issues.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "integrations/http/http_client.h"
#include "service/api/product_refs.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/mock_https_server.h"

namespace mw::actions {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fixture for the tests below: a store that already holds the card c-ann with issue 41, a fake gh
// whose answers each test scripts, and two client values, one usable and one that carries an
// error. Tests call the operations directly and then compare whole rows, the edit queue, the log
// and gh's recorded calls.
class Adding : public test::DbTest {
 protected:
  // The base class goes first, since the store is written to right after it. A failed ASSERT here
  // makes gtest skip the test's body.
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c-ann", .recipient_name = "Ann"}));
    ASSERT_TRUE(repo->set_card_issue_number("c-ann", 41));
  }

  // A failed read and an absent row both come back as nullopt, so a false result alone does not
  // tell them apart.
  std::optional<Product> product(const std::string& id) { return repo->get_product(id).value_or(std::nullopt); }
  // One string per queued edit, in the store's order, such as "c-ann UpdateCardBody". A failed
  // read throws from value() and so fails the test.
  std::vector<std::string> queued() {
    std::vector<std::string> ids;
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    for (const PendingEdit& e : edits) ids.push_back(e.entity_id + " " + e.edit_type);
    return ids;
  }
  // Counts just the calls that create an issue, so a test can rule out a second one whatever else
  // gh was asked.
  int issue_creations() const {
    int count = 0;
    for (const test::GhCall& call : gh.calls()) count += test::is_issue_create(call);
    return count;
  }
  // Every later write to the table fails.
  void block(const std::string& table, const std::string& when) {
    // RAISE(ABORT) cancels the statement with this message, which the tests then look for in
    // errors and logs. The trigger is named after its table: block("products", "INSERT") makes
    // block_products, the name a test drops to let writes through again. Both arguments are pasted
    // into the SQL, so pass plain literals.
    exec("CREATE TRIGGER block_" + table + " BEFORE " + when + " ON " + table +
         " BEGIN SELECT RAISE(ABORT, 'writes blocked'); END;");
  }
  // Polls up to 500 times, 10 ms apart, so it gives up after about 5 seconds. The condition is
  // asked once more after the loop, even when it has just held, so it must be repeatable and stay
  // true.
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  }

  // Both settings live outside the fixture and would otherwise carry over into the next test of
  // the same process.
  void TearDown() override {
    http::set_test_ca_bundle({});
    github::forget_unsure_writes();
  }

  // gtest allows one stderr capture at a time, and log() ends it, so every capture() needs its
  // log() before the next one.
  void capture() { ::testing::internal::CaptureStderr(); }
  std::string log() { return ::testing::internal::GetCapturedStderr(); }

  test::FakeGh gh{env};
  // An expected that holds a shared client: the first * reaches the pointer, the second the client
  // itself.
  const github::SharedIssuesClient issues =
      std::make_shared<const github::GhIssuesClient>(test::FakeGh::binary().string());
  // Stands for a client that could not be made; its text turns up in the log lines the tests
  // expect.
  const github::SharedIssuesClient no_client = std::unexpected(std::string("gh not found"));
};

TEST_F(Adding, TheFormsProductIsStoredThenFiledWithItsNumber) {
  gh.ok(test::kIssueCreate, test::created_issue(31)).ok({"api"}, "3100\n");
  const Product lens = new_product("p-lens", "  Lens  ", "https://shop.example/products/9");
  store_added_product(*repo, lens);
  // Storing alone leaves the product without an issue number; filing it adds the number.
  EXPECT_EQ(product("p-lens"), lens);
  EXPECT_EQ(file_added_product(issues, repo.get(), lens), 31);
  EXPECT_EQ(product("p-lens")->github_issue_number, 31);
  EXPECT_EQ(issue_creations(), 1);

  // The form's own store failed: the worker stores the whole product.
  const Product strap = new_product("p-strap", "Strap", std::nullopt);
  // This product was never stored by the form's step, and the fake answers its create with 31
  // again. Comparing the whole row below shows that the worker wrote every field and not just the
  // number.
  EXPECT_EQ(file_added_product(issues, repo.get(), strap), 31);
  Product numbered = strap;
  numbered.github_issue_number = 31;
  EXPECT_EQ(product("p-strap"), numbered);
}

TEST_F(Adding, AFormsProductGitHubRefusesStaysStoredWithoutANumber) {
  gh.fail(test::kIssueCreate, "gh: Validation Failed (HTTP 422)");
  block("products", "INSERT");
  capture();
  // A blocked write is logged and nothing is thrown, so the same product can be stored once the
  // trigger is gone.
  store_added_product(*repo, new_product("p-lens", "Lens", std::nullopt));
  EXPECT_EQ(log(), "[add-product] Failed to write product to SQLite: writes blocked\n");
  exec("DROP TRIGGER block_products");
  const Product lens = new_product("p-lens", "Lens", std::nullopt);
  store_added_product(*repo, lens);

  capture();
  EXPECT_FALSE(file_added_product(issues, repo.get(), lens));
  EXPECT_THAT(log(), StartsWith("Failed to create product GH Issue: "));
  capture();
  // Without a client the log names the client's own error, and the stored row is still the one the
  // form wrote.
  EXPECT_FALSE(file_added_product(no_client, repo.get(), lens));
  EXPECT_EQ(log(), "GhIssuesClient init failed: gh not found\n");
  EXPECT_EQ(product("p-lens"), lens);
}

TEST_F(Adding, TheLookupsProductIsStoredAndRecordedOnTheCard) {
  gh.ok(test::kIssueCreate, test::created_issue(77)).ok({"api"}, "9001\n");
  const Product tripod = new_product("p-tripod", "Tripod", std::nullopt);
  // This step works on the store alone: product, card and queued edits are all in place before any
  // issue is created. The create comes from file_lookup_product further down.
  EXPECT_TRUE(create_product_on_card(*repo, tripod, "c-ann"));
  EXPECT_EQ(product("p-tripod"), tripod);
  const Card card = repo->get_card("c-ann").value().value();
  EXPECT_EQ(card.product_names, std::vector<std::string>{"Tripod"});
  EXPECT_EQ(product_refs_from_json(card.product_refs_json),
            (std::vector<ProductRef>{{"p-tripod", std::nullopt, "Tripod"}}));
  EXPECT_EQ(queued(), (std::vector<std::string>{"c-ann UpdateCardBody", "c-ann UpdateCardTitle"}));
  // A card that is not stored is left alone; the product is still stored.
  EXPECT_TRUE(create_product_on_card(*repo, new_product("p-cap", "Cap", std::nullopt), "c-none"));
  EXPECT_TRUE(product("p-cap"));

  capture();
  // Filing writes the number back to the stored product, so the row gains 77 after the fact.
  file_lookup_product(issues, repo.get(), tripod);
  EXPECT_EQ(log(), "[lookup-create] Created mw-product issue #77 for 'Tripod'\n");
  EXPECT_EQ(product("p-tripod")->github_issue_number, 77);
}

TEST_F(Adding, TheLookupsFailuresAreLoggedInItsWords) {
  // A failed product write is logged and the card still records the product.
  block("products", "INSERT");
  capture();
  EXPECT_FALSE(create_product_on_card(*repo, new_product("p-tripod", "Tripod", std::nullopt), "c-ann"));
  // The lookup logs the store's error with its code; the form's step logs the bare message for the
  // same failure.
  EXPECT_EQ(
      log(),
      "[lookup-create] Failed to write product to SQLite: SqliteFailure { code: 1811, message: \"writes blocked\" }\n");
  EXPECT_FALSE(product("p-tripod"));
  EXPECT_EQ(repo->get_card("c-ann").value()->product_names, std::vector<std::string>{"Tripod"});
  exec("DROP TRIGGER block_products");

  const Product lens = new_product("p-lens", "Lens", std::nullopt);
  ASSERT_TRUE(repo->upsert_product(lens));
  capture();
  file_lookup_product(no_client, repo.get(), lens);
  EXPECT_EQ(log(), "[lookup-create] GhIssuesClient init failed: gh not found\n");
  gh.fail(test::kIssueCreate, "gh: Validation Failed (HTTP 422)");
  capture();
  EXPECT_FALSE(file_lookup_product(issues, repo.get(), lens));
  EXPECT_THAT(log(), StartsWith("[lookup-create] Failed to create mw-product issue for 'Lens': "));
  EXPECT_EQ(product("p-lens"), lens);

  // The refused create stays queued, once, and the flusher makes it when
  // GitHub answers again.
  const auto creates = [&] { return std::ranges::count(queued(), std::string("p-lens CreateProductIssue")); };
  // Two filings have failed by now, one without a client and one refused, yet a single create
  // waits.
  EXPECT_EQ(creates(), 1);
  // The recovered fake's list of calls begins with those made so far, so this count marks where
  // the flusher's own calls start.
  const std::size_t refused_calls = gh.calls().size();
  test::FakeGh recovered(env);
  recovered.ok(test::kIssueCreate, test::created_issue(78)).ok({"api"}, "9003\n").ok({"issue", "edit"}, "");
  const std::vector<PendingEdit> waiting = repo->list_pending_edits().value();
  for (const PendingEdit& edit : waiting) ASSERT_TRUE(repo->record_pending_edit_failure(edit.id, "0"));
  // The client is the same as before; just the answers gh gives have changed.
  flush_pending_edits(*repo, **issues);
  EXPECT_EQ(creates(), 0);
  // Dropping the earlier calls leaves out the refused create, so 1 here means the flusher filed
  // the product exactly once.
  EXPECT_EQ(std::ranges::count_if(recovered.calls() | std::views::drop(refused_calls), test::is_issue_create), 1);
  EXPECT_EQ(product("p-lens")->github_issue_number, 78);
}

// The lookup's image worker writes only the image address, and only on a
// stored product: an issue number stored meanwhile stays.
TEST_F(Adding, TheLookupsImageLandsOnlyOnAStoredProduct) {
  test::MockHttpsServer store;
  store.routes().Get(R"(/admin/api/2024-01/products/123.json)", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"product":{"image":{"src":"https://cdn/x.png"}}})", "application/json");
  });
  store.start();
  // The client has to accept the mock server's own certificate; TearDown clears the bundle again.
  http::set_test_ca_bundle(store.ca_file());
  env.set("SHOPIFY_ACCESS_TOKEN", "shpat_test");
  env.set("SHOPIFY_SHOP_DOMAIN", "127.0.0.1:" + std::to_string(store.port()));
  ASSERT_TRUE(repo->upsert_product(new_product("p-lens", "Lens", std::nullopt)));
  // The number is stored before the image arrives, so the full comparison below would show it
  // being overwritten.
  ASSERT_TRUE(repo->set_product_issue_number("p-lens", 7));

  capture();
  // Three calls and one expected log line: the product that is not stored and the null store are
  // passed over silently.
  store_shopify_image(repo.get(), "p-lens", "123");
  store_shopify_image(repo.get(), "p-gone", "123");
  store_shopify_image(nullptr, "p-lens", "123");
  EXPECT_EQ(log(), "[lookup-create] Fetched image for 'p-lens': https://cdn/x.png\n");
  EXPECT_EQ(product("p-lens"), (Product{.product_id = "p-lens",
                                        .name = "Lens",
                                        .image_url = "https://cdn/x.png",
                                        .shopify_product_url = std::nullopt,
                                        .github_issue_number = 7}));
  // The image must not bring a row into being for a product that is not stored.
  EXPECT_FALSE(product("p-gone"));
}

// The store answers the lookup's image late. An image the user picks
// meanwhile stays, and the issue gets only the user's; without one the
// store's image lands, and reaches the issue through its queued body edit.
TEST_F(Adding, TheLookupsLateImageFillsOnlyAProductStillWithoutOne) {
  // Declared before the server, so it outlives the handler that refers to it. It must be set
  // before each request, since calling an empty std::function throws.
  std::function<void()> while_the_store_is_asked;
  test::MockHttpsServer store;
  store.routes().Get(R"(/admin/api/2024-01/products/123.json)", [&](const httplib::Request&, httplib::Response& res) {
    // Runs before the reply is written, which places the user's pick between the lookup's request
    // and its answer.
    while_the_store_is_asked();
    res.set_content(R"({"product":{"image":{"src":"https://cdn/x.png"}}})", "application/json");
  });
  store.start();
  http::set_test_ca_bundle(store.ca_file());
  env.set("SHOPIFY_ACCESS_TOKEN", "shpat_test");
  env.set("SHOPIFY_SHOP_DOMAIN", "127.0.0.1:" + std::to_string(store.port()));

  struct Case {
    std::string product_id;
    std::optional<std::string> picked;  // during the store's read
    std::string image_after;
  };
  // p-plain gets no pick, so the store's address lands; p-picked has an address by the time the
  // reply arrives, and that one stays.
  const std::vector<Case> cases = {{"p-plain", std::nullopt, "https://cdn/x.png"},
                                   {"p-picked", "https://img/picked.png", "https://img/picked.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product_id);
    ASSERT_TRUE(repo->upsert_product(new_product(c.product_id, "Lens", std::nullopt)));
    ASSERT_TRUE(repo->set_product_issue_number(c.product_id, 7));
    // Replaced in each round, so the handler acts for the current case.
    while_the_store_is_asked = [&] {
      if (c.picked) store_product_image_url(*repo, c.product_id, *c.picked);
    };
    store_shopify_image(repo.get(), c.product_id, "123");

    EXPECT_EQ(product(c.product_id)->image_url, c.image_after);
    std::vector<std::string> issue_images;
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    for (const PendingEdit& edit : edits) {
      // Nothing is flushed between the rounds, so the first case's edits are still queued during
      // the second and must be filtered out by product.
      if (edit.entity_id != c.product_id || edit.edit_type != "UpdateProductBody") continue;
      const auto payload = nlohmann::json::parse(edit.payload);
      // The payload is JSON whose "body" is the issue's text, and that text holds a JSON block of
      // its own with the image address.
      const auto body = github::extract_json_block(payload["body"].get<std::string>());
      ASSERT_TRUE(body) << body.error();
      issue_images.push_back((*body)["image_url"]);
    }
    // One entry exactly: a second body edit for the product would fail this even if its address
    // were right.
    EXPECT_EQ(issue_images, std::vector<std::string>{c.image_after});
  }
}

TEST_F(Adding, AUnitIsStoredAvailableAndItsSubIssueFiledOnce) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-cam", .name = "Camera", .github_issue_number = 5}));
  gh.ok(test::kIssueCreate, test::created_issue(88)).ok({"api"}, "9002\n");
  ASSERT_TRUE(add_unit(*repo, "p-cam", "C-1"));
  EXPECT_EQ(repo->get_product_unit("p-cam", "C-1").value(),
            (SerialInstance{.serial_id = "C-1", .product_id = "p-cam", .state = "Available"}));
  const Product camera = repo->get_product("p-cam").value().value();
  const UnitSubIssueLog words{.tag = "[t]", .no_product_issue = "has none"};
  // Started while the live client's probe still looks for gh: the worker
  // waits for what it finds instead of failing for want of gh.
  std::promise<github::SharedIssuesClient> probe;
  // The future has no value until the next line sets it, so this call must return without waiting
  // for it; the waiting is the worker's part.
  start_unit_sub_issue(repo, probe.get_future().share(), camera, "C-1", words);
  probe.set_value(issues);
  // The number is stored on the worker's thread, hence the polling.
  ASSERT_TRUE(eventually([&] { return repo->get_product_unit("p-cam", "C-1").value()->github_issue_number == 88; }));
  EXPECT_EQ(issue_creations(), 1);

  // Stored again, the unit keeps its issue, state and card; it gets no second issue.
  ASSERT_TRUE(repo->set_serial_state("p-cam", "C-1", "Assigned", std::string("c-ann"), std::nullopt));
  ASSERT_TRUE(add_unit(*repo, "p-cam", "C-1"));
  EXPECT_EQ(repo->get_product_unit("p-cam", "C-1").value(),
            (SerialInstance{"C-1", "p-cam", "Assigned", "c-ann", std::nullopt, 88}));
  capture();
  // The log is read straight after the call, so the check for an existing issue has to be made
  // before it returns.
  start_unit_sub_issue(repo, github::found_issues_client(issues), camera, "C-1", words);
  EXPECT_EQ(log(), "[t] No subissue for 'C-1': already has issue #88\n");
  EXPECT_EQ(issue_creations(), 1);
}

TEST_F(Adding, AUnitThatCannotBeStoredOrFiledSaysWhy) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p-cam", .name = "Camera"}));
  block("serial_instances", "INSERT");
  const auto refused = add_unit(*repo, "p-cam", "C-1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "writes blocked");
  capture();
  start_unit_sub_issue(repo, github::found_issues_client(issues), repo->get_product("p-cam").value().value(), "C-1",
                       {.tag = "[t]", .no_product_issue = "has none"});
  // The camera has no issue either, but the log names the unit: whether the unit is stored is
  // settled first, and gh is never called.
  EXPECT_EQ(log(), "[t] No subissue for 'C-1': not stored\n");
  EXPECT_TRUE(gh.calls().empty());
}

}  // namespace
}  // namespace mw::actions
