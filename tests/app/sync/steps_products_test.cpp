/*
 * Checks the products sync against a fake gh and a local HTTP server that plays the store. A test
 * stores rows, sets the answers for the issue list and the sub-issue lists, runs sync_products,
 * then compares the database, the edit queue and the captured log. The answers must be in place
 * before the sync runs. Issue bodies are built with the same helpers that write real ones, except
 * where a test wants an unreadable body. The image tests also follow an address from the store
 * into the product row, the image cache and a queued issue edit.
 */
#include <gmock/gmock.h>

#include "app/remote/product_image_cache.h"
#include "app/sync/products_sync.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// The addresses are optional so that a test can leave out the image and thereby make the product
// one that needs an image from the store.
std::string product_body(const std::string& id, std::optional<std::string> image = {},
                         std::optional<std::string> shopify = {}) {
  return github::wrap_json_block(github::product_issue_json(
      {.product_id = id, .image_url = std::move(image), .shopify_product_url = std::move(shopify)}));
}

std::string unit_body(const std::string& serial, const std::string& product, const std::string& state,
                      std::optional<std::string> card = {}) {
  return github::wrap_json_block(github::unit_issue_json(
      {.serial_id = serial, .product_id = product, .state = state, .assigned_card_id = std::move(card)}));
}

// Takes the body as plain text rather than as a product, so that a test can pass one that holds no
// JSON or broken JSON.
json issue_row(int number, const std::string& title, const std::string& body) {
  return {{"number", number}, {"title", title}, {"body", body}, {"url", ""}};
}

// The id differs from the number on purpose: issue 11 gets id 1100, so code that stored the id as
// the issue number would fail the comparisons. The title is empty because the unit's data comes
// from the body.
json sub_issue(int number, const std::string& body) {
  return {{"number", number}, {"id", number * 100}, {"title", ""}, {"body", body}};
}

std::string sub_issues_path(int number) {
  return "repos/Harbrook/lumet-dispatch/issues/" + std::to_string(number) + "/sub_issues";
}

struct ProductSync : StepsTest {
  void list_products(const json& rows) { gh.ok({"issue", "list"}, rows.dump()); }

  // The repository answers with an error, with no row, or with a row. An error fails the test
  // here, and the caller then sees the same empty value as for a missing row.
  std::optional<SerialInstance> unit(const std::string& serial) {
    auto got = db->get_serial_instance(serial);
    EXPECT_TRUE(got);
    return got.value_or(std::nullopt);
  }
};

TEST_F(ProductSync, StoresProductsAndUnitsFromIssueBodiesAndLeavesQueuedUnitsAlone) {
  // The card that the issue of S4 names as its assignment.
  add_card({.card_id = "c1"});
  ASSERT_TRUE(db->upsert_product({.product_id = "p1", .name = "old name"}));
  // A unit with a live queued edit keeps its local state; one whose edit is
  // dead (15 failures) is read from its issue again.
  ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "S3", .product_id = "p1", .state = "Processing"}));
  // This edit is stored under the bare serial, while the one for p2/S1 below carries its product.
  // The bare form still holds back the update of S3, and the other form must not hold back a unit
  // of p1 with the same serial.
  ASSERT_TRUE(db->enqueue_pending_edit("serial_instance", "S3", "UpdateUnitState", "{}"));
  ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "S4", .product_id = "p1", .state = "Processing"}));
  ASSERT_TRUE(db->enqueue_pending_edit("serial_instance", "S4", "UpdateUnitState", "{}"));
  // The edit queued last is the one of S4; its id is needed to record the failures against it.
  const auto dead = queued().back().id;
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(db->record_pending_edit_failure(dead, "1"));
  // Another product's unit with serial S1 has an edit queued: p1's S1 is read.
  ASSERT_TRUE(db->enqueue_pending_edit("serial_instance", "p2/S1", "UpdateUnitState", "{}"));

  // One body with a fenced block, one with no JSON and one with bare JSON and no fence. The bare
  // one is accepted, so the fence is not required for reading.
  list_products(json::array({
      issue_row(1, "Lens", product_body("p1", "https://i/1.png")),
      issue_row(2, "Broken", "no json here"),
      issue_row(3, "Frame", github::pretty_json(github::product_issue_json({.product_id = "p2"}))),
  }));
  gh.ok({"api", sub_issues_path(1)}, json::array({
                                                     sub_issue(11, unit_body("S1", "p1", "Available")),
                                                     sub_issue(12, "garbage"),
                                                     sub_issue(13, unit_body("S3", "p1", "Returned")),
                                                     sub_issue(14, unit_body("S4", "p1", "Returned", "c1")),
                                                 })
                                         .dump());
  // A product whose units can't be listed is still stored and counted; the failure shows up in the
  // log alone.
  gh.fail({"api", sub_issues_path(3)}, "boom");

  testing::internal::CaptureStderr();
  auto count = sync::sync_products(*issues, *db, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(count) << count.error();
  // Issues 1 and 3. Issue 2 is skipped as unreadable and does not count.
  EXPECT_EQ(*count, 2u);

  auto products = db->list_products();
  ASSERT_TRUE(products);
  // The products come back by name, Frame before Lens, although p1 has both the lower id and the
  // lower issue number.
  EXPECT_EQ(*products,
            (std::vector<Product>{
                {.product_id = "p2", .name = "Frame", .github_issue_number = 3},
                {.product_id = "p1", .name = "Lens", .image_url = "https://i/1.png", .github_issue_number = 1},
            }));
  // Compares the whole unit, so a card or a date that the issue does not give would fail here too.
  EXPECT_EQ(unit("S1"),
            (SerialInstance{.serial_id = "S1", .product_id = "p1", .state = "Available", .github_issue_number = 11}));
  // The issue says Returned, but the local edit has not reached it yet, so the local state is the
  // newer one.
  EXPECT_EQ(unit("S3")->state, "Processing");
  // The stored unit keeps its state and gains only the missing assignment,
  // and the issue number it lacked (made by a create that got no answer).
  EXPECT_EQ(unit("S4")->state, "Processing");
  EXPECT_EQ(unit("S4")->assigned_card_id, "c1");
  EXPECT_EQ(unit("S4")->github_issue_number, 14);

  EXPECT_THAT(log, HasSubstr("Skipping product issue #2: "));
  EXPECT_THAT(log, HasSubstr("Skipping unit issue #12: "));
  EXPECT_THAT(log, HasSubstr("[sync] Skipping unit upsert for S3 — pending edits in flight\n"));
  // Neither a dead edit nor an edit of another product's unit may count as being in flight.
  EXPECT_THAT(log, Not(HasSubstr("upsert for S4")));
  EXPECT_THAT(log, Not(HasSubstr("upsert for S1")));
  EXPECT_THAT(log, HasSubstr("Failed to list subissues for product #3: Transport(\"boom\")\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] shopify_client is_some=false\n"));
}

// An uploaded image whose body edit still waits in the queue: the issue shows
// the older address until the flusher applies it.
TEST_F(ProductSync, AProductWhoseBodyEditIsQueuedKeepsItsStoredImage) {
  // p and q differ only in the queued edit: both hold a newer image than their issue shows. p has
  // to keep its own, and q takes the older address, which shows that the queued edit makes the
  // difference.
  ASSERT_TRUE(db->upsert_product({.product_id = "p", .name = "Lens", .image_url = "https://i/new.png"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "q", .name = "Strap", .image_url = "https://i/q-new.png"}));
  ASSERT_TRUE(db->enqueue_pending_edit("product", "p", "UpdateProductBody", R"({"body":"new","issue_number":1})"));
  list_products(json::array({issue_row(1, "Lens", product_body("p", "https://i/old.png")),
                             issue_row(2, "Strap", product_body("q", "https://i/q-old.png"))}));
  gh.ok({"api"}, "[]");
  ASSERT_TRUE(sync::sync_products(*issues, *db, nullptr));
  EXPECT_EQ(db->get_product("p").value()->image_url, "https://i/new.png");
  // The queued edit protects the image, not the whole row: the issue number is still taken from
  // the listing.
  EXPECT_EQ(db->get_product("p").value()->github_issue_number, 1);
  EXPECT_EQ(db->get_product("q").value()->image_url, "https://i/q-old.png");
}

// Four stored products, one for each outcome: "gone" has an issue that is not listed and is
// removed; "local" has no issue number and stays; "unreadable" is listed with a broken body and
// stays; "moved" is stored with issue 7, listed as issue 8, and stays by its id.
TEST_F(ProductSync, RemovesOnlyProductsWhoseIssueIsNoLongerOpen) {
  ASSERT_TRUE(db->upsert_product({.product_id = "gone", .name = "Gone", .github_issue_number = 9}));
  ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "G1", .product_id = "gone", .state = "Available"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "local", .name = "Local"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "unreadable", .name = "Unreadable", .github_issue_number = 2}));
  ASSERT_TRUE(db->upsert_product({.product_id = "moved", .name = "Moved", .github_issue_number = 7}));
  list_products(
      json::array({issue_row(2, "Unreadable", "```json\n{broken\n```"), issue_row(8, "Moved", product_body("moved"))}));
  gh.ok({"api"}, "[]");

  testing::internal::CaptureStderr();
  auto count = sync::sync_products(*issues, *db, nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(count) << count.error();
  // Only "moved" was read and stored. "unreadable" survives the removal but is not counted.
  EXPECT_EQ(*count, 1u);

  std::vector<std::string> left;
  const auto products = db->list_products();
  ASSERT_TRUE(products);
  for (const auto& p : *products) left.push_back(p.product_id);
  EXPECT_EQ(left, (std::vector<std::string>{"local", "moved", "unreadable"}));
  // The unit goes together with its product.
  EXPECT_EQ(unit("G1"), std::nullopt);
  EXPECT_THAT(log, HasSubstr("[sync] Removed stale product: Gone (GH Issue no longer open)\n"));
  EXPECT_THAT(log, Not(HasSubstr("Removed stale product: Unreadable")));
}

// A listing that refused an issue, or stopped at gh's limit of 1000, may lack
// issues that are open: the products it read are stored, and nothing is
// removed for being absent from it.
TEST_F(ProductSync, AListingNotWholeStoresWhatItReadAndRemovesNothing) {
  // One readable product, then fillers numbered 1000 to 1998, which makes 1000 rows. The fillers
  // have no JSON, so they bring the listing to the limit without adding a product, and their
  // numbers stay clear of 3, 9 and 40.
  json at_limit = json::array({issue_row(3, "Frame", product_body("frame"))});
  for (int n = 1000; at_limit.size() < 1000; ++n) at_limit.push_back(issue_row(n, "Draft", "no json here"));
  // The first two cases pass their limit narrowly: the body gets 64 KiB of spaces on top of its
  // block, and the title has 4097 characters, one more than 4 KiB. left_out is the reason expected
  // at the end of the log line.
  const struct {
    const char* name;
    json rows;
    const char* left_out;
  } cases[] = {
      {"a body over 64 KiB",
       json::array({issue_row(3, "Frame", product_body("frame")),
                    issue_row(40, "Kit Lens", product_body("kit") + std::string(64 * 1024, ' '))}),
       "refused issue #40"},
      {"a title over 4 KiB",
       json::array(
           {issue_row(3, "Frame", product_body("frame")), issue_row(40, std::string(4097, 'K'), product_body("kit"))}),
       "refused issue #40"},
      {"1000 issues", at_limit, "stopped at 1000 issues"},
  };
  // Each case's listing once, in order: the fake forgets what it answered when given a rule.
  for (const auto& c : cases) gh.on({.args_prefix = {"issue", "list"}, .stdout_text = c.rows.dump(), .times = 1});
  gh.ok({"api", sub_issues_path(3)}, json::array({sub_issue(31, unit_body("F1", "frame", "Available"))}).dump());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored anew in each round, so that every case starts with the same rows. In the first two
    // cases "kit" is listed but refused; in the third its issue is not listed at all. "gone" is
    // absent from all three.
    ASSERT_TRUE(db->upsert_product({.product_id = "kit", .name = "Kit Lens", .github_issue_number = 40}));
    ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "K1", .product_id = "kit", .state = "Assigned"}));
    ASSERT_TRUE(db->upsert_product({.product_id = "gone", .name = "Gone", .github_issue_number = 9}));
    // The old name is put back each round; finding "Frame" afterwards proves that this round's
    // listing was stored.
    ASSERT_TRUE(db->upsert_product({.product_id = "frame", .name = "old name", .github_issue_number = 3}));

    testing::internal::CaptureStderr();
    auto count = sync::sync_products(*issues, *db, nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(count) << count.error();
    EXPECT_EQ(*count, 1u);
    EXPECT_EQ(db->get_product("frame").value()->name, "Frame");
    EXPECT_EQ(unit("F1").value_or(SerialInstance{}).state, "Available");
    EXPECT_TRUE(db->get_product("kit").value());
    EXPECT_TRUE(db->get_product("gone").value());
    EXPECT_EQ(unit("K1").value_or(SerialInstance{}).state, "Assigned");
    EXPECT_TRUE(log.contains("[sync] The product issues were not read whole, so no product is removed this cycle: " +
                             std::string(c.left_out)));
    EXPECT_FALSE(log.contains("Removed stale product"));
  }
}

// Without the issue list there is nothing to compare the stored products with, so the sync returns
// an error. A failed sub-issue list, by contrast, is logged and the sync goes on.
TEST_F(ProductSync, AFailedIssueListStopsTheStepBeforeAnyChange) {
  ASSERT_TRUE(db->upsert_product({.product_id = "gone", .name = "Gone", .github_issue_number = 9}));
  gh.fail({"issue", "list"}, "connection reset");
  auto count = sync::sync_products(*issues, *db, nullptr);
  ASSERT_FALSE(count);
  EXPECT_EQ(count.error(), "Failed to list mw-product issues: Transport(\"connection reset\")");
  // The product would count as stale against an empty listing, so its survival shows that a
  // failure is not read as "no open issues".
  EXPECT_EQ(db->list_products()->size(), 1u);
}

// A query is cut off first. Then the whole segment must be digits: 12a3 gives nothing rather than
// 12, and neither an empty segment nor an encoded ".." gives an id. Text without a slash is its
// own last segment.
TEST(ShopifyProductId, TakesTheDigitsOfTheLastSegment) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://admin.shopify.com/store/s/products/123", "123"},
      {"https://admin.shopify.com/store/s/products/123?variant=4", "123"},
      {"https://admin.shopify.com/store/s/products/12a3", std::nullopt},
      {"https://admin.shopify.com/store/s/products/", std::nullopt},
      {"https://admin.shopify.com/store/s/products/%2E%2E", std::nullopt},
      {"456", "456"},
  };
  for (const auto& [url, want] : cases) EXPECT_EQ(sync::shopify_product_id(url), want) << url;
}

// The store answers by product id: 500 gives a server error, 456 an image address that is not
// https, 789 a product without images, and other numbers an image on this same server. The routes
// are registered before the server starts.
struct ProductImages : ProductSync {
  void SetUp() override {
    ProductSync::SetUp();
    server().routes().Get(R"(/shop/admin/api/2024-01/products/(\d+)\.json)",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            const std::string id = req.matches[1];
                            if (id == "500") {
                              res.status = 500;
                            } else if (id == "456") {
                              answer(res, "http://insecure.invalid/x.png");
                            } else if (id == "789") {
                              res.set_content(R"({"product":{"images":[]}})", "application/json");
                            } else {
                              // The address is built when the request comes in, at which time the
                              // server is running.
                              answer(res, server().base_url() + "/img/" + id + ".png");
                            }
                          });
    server().routes().Get(R"(/img/(\d+)\.png)", [](const httplib::Request&, httplib::Response& res) {
      // The explicit length is that of the text without its closing zero: one byte for the escape
      // and nine for the letters and the dash.
      res.set_content(std::string("\x89PNG-image", 10), "image/png");
    });
    start_server();
  }

  static void answer(httplib::Response& res, const std::string& src) {
    res.set_content(json{{"product", {{"images", json::array({{{"src", src}}})}}}}.dump(), "application/json");
  }

  shopify::ShopifyClient store{"shop", "tok-123"};
};

// Seven products, each taking another way through the image step: a gets its image, b an address
// without https, c and d have no usable id, e has no image in the store, f meets a server error,
// and g already has an image.
TEST_F(ProductImages, TakesMissingImagesFromTheStoreAndWritesThemIntoTheIssue) {
  const std::string base = "https://admin.shopify.com/store/shop/products/";
  list_products(json::array({
      issue_row(5, "A", product_body("a", std::nullopt, base + "123?variant=1")),
      issue_row(6, "B", product_body("b", std::nullopt, base + "456")),
      issue_row(7, "C", product_body("c", std::nullopt, base + "abc")),
      issue_row(8, "D", product_body("d", std::nullopt, base)),
      issue_row(9, "E", product_body("e", std::nullopt, base + "789")),
      issue_row(10, "F", product_body("f", std::nullopt, base + "500")),
      issue_row(11, "G", product_body("g", "https://has/one.png", base + "1")),
  }));
  gh.ok({"api"}, "[]");
  // An edit sent directly would succeed and be recorded, so the later check that there was none
  // does not rest on a refused call.
  gh.ok({"issue", "edit"}, "");

  testing::internal::CaptureStderr();
  auto count = sync::sync_products(*issues, *db, &store);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(count) << count.error();
  // A product counts once it is stored, whatever becomes of its image.
  EXPECT_EQ(*count, 7u);

  // Requests: 123, its image, 456, 789, 500; none for "abc" or the empty id.
  const auto seen = requests(5);
  ASSERT_EQ(seen.size(), 5u);
  // The variant in the stored address is dropped from the request, and only the images are asked
  // for.
  EXPECT_EQ(seen[0].target, "/shop/admin/api/2024-01/products/123.json?fields=images");
  EXPECT_EQ(seen[0].headers.find("X-Shopify-Access-Token")->second, "tok-123");
  EXPECT_EQ(seen[1].path, "/img/123.png");

  const std::string a_image = server().base_url() + "/img/123.png";
  EXPECT_EQ(db->get_product("a").value()->image_url, a_image);
  // The cached file is named after the product's id, not after the file name in the address,
  // 123.png.
  EXPECT_EQ(cached_image_path("a", a_image), image_cache_dir().value() / "a.png");
  // For b the address is written to the row and queued for the issue; the log line about the
  // non-https address belongs to this product.
  EXPECT_EQ(db->get_product("b").value()->image_url, "http://insecure.invalid/x.png");
  for (const char* id : {"c", "d", "e", "f"}) EXPECT_EQ(db->get_product(id).value()->image_url, std::nullopt) << id;

  // The issues' bodies go through the queue, like every other edit.
  EXPECT_TRUE(calls_of({"issue", "edit"}).empty());
  const auto edits = queued();
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0].entity_id, "a");
  EXPECT_EQ(edits[0].edit_type, "UpdateProductBody");
  // The edit replaces the whole body, so it has to carry the store address unchanged, variant
  // included, or the link to the store would be lost from the issue.
  EXPECT_EQ(
      json::parse(edits[0].payload),
      (json{{"issue_number", 5},
            {"body", github::wrap_json_block(github::product_issue_json(
                         {.product_id = "a", .image_url = a_image, .shopify_product_url = base + "123?variant=1"}))}}));
  EXPECT_EQ(edits[1].entity_id, "b");

  // Seven products less g, which has an image.
  EXPECT_THAT(log, HasSubstr("[sync_products] products_needing_image: 6\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] extracted product_id=123\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] image fetch status: 200\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] image_src=Some(\"" + a_image + "\")\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] Auto-fetched Shopify image for product A: " + a_image + "\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] Rejecting non-https image URL: http://insecure.invalid/x.png\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] Could not parse Shopify product_id from URL: " + base +
                             "abc (skipping image fetch)\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] Could not parse Shopify product_id from URL: " + base +
                             " (skipping image fetch)\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] image_src=None\n"));
  EXPECT_THAT(log, HasSubstr("[sync_products] image fetch error: status code 500\n"));
}

// Pins the exact text, since the body is replaced as a whole. The keys come in alphabetical order,
// and a missing store address is written as null rather than left out.
TEST_F(ProductSync, UpdateProductIssueBodyWritesTheFencedBlockWithNullForNoStoreAddress) {
  gh.ok({"issue", "edit"}, "");
  ASSERT_TRUE(sync::update_product_issue_body(*issues, 4, "p", std::nullopt, "https://x/y.png"));
  const auto edits = calls_of({"issue", "edit"});
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(handed(edits[0]),
            "```json\n{\n  \"image_url\": \"https://x/y.png\",\n  \"product_id\": \"p\",\n  \"schema_version\": 1,\n"
            "  \"shopify_product_url\": null\n}\n```");
}

}  // namespace
}  // namespace mw::test
