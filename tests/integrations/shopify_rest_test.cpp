/*
 * Runs the Shopify client against an httplib server and checks what its reads return, send and
 * log. Routes a test needs are registered before start(), then the client is called, and
 * requests() gives what the server saw. The two REST reads ask the same address and take different
 * parts of the body, so several tests put both to the same answer. Their failures are errors
 * without a log line, while orders_by_tag, which uses GraphQL, also writes its failures to stderr.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integrations/shopify/rest_client.h"
#include "tests/integrations/http_test_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using shopify::Fulfillment;
using shopify::ShopifyClient;
using shopify::TrackingMessage;

constexpr const char* kToken = "shpat_rest_token";

constexpr const char* kFulfillments = R"({"fulfillments":[
  {"status":"success","shipment_status":"delivered",
   "line_items":[{"product_id":8123456789},{"product_id":null},{"product_id":"77"},{}],
   "tracking_details":[{"message":"Out for delivery"},{"message":null},{"status":"in_transit"},{"status":null}]},
  {"shipment_status":"in_transit","tracking_details":[{"message":"no status above"}]},
  {"status":"cancelled","shipment_status":null},
  {"status":"open","tracking_details":null}
]})";

class ShopifyRest : public RemoteTest {
 protected:
  // The slug is the first path segment of the routes below; with no service endpoint set it goes
  // into the host name instead.
  ShopifyClient client{"merro-win", kToken};
};

TEST_F(ShopifyRest, ReadsFulfilmentsAndTrackingFromTwoIdenticalGets) {
  server.routes().Get("/merro-win/admin/api/2024-01/orders/1001/fulfillments.json",
                      [](const httplib::Request&, httplib::Response& res) { answer_json(res, kFulfillments); });
  start();

  // The number 8123456789 comes back as text, and the null and missing product ids are dropped.
  // The second entry has no status and is left out whole, so four entries give three records. A
  // null shipment_status reads as nullopt.
  const std::vector<Fulfillment> expected = {
      {"1001", "success", "delivered", {"8123456789", "77"}},
      {"1001", "cancelled", std::nullopt, {}},
      {"1001", "open", std::nullopt, {}},
  };
  EXPECT_EQ(client.fetch_fulfillments("1001"), expected);
  // A detail's text is its message, else its status, else "unknown", so the null message gives
  // "unknown" and the lone status "in_transit". The entry that fetch_fulfillments drops still
  // gives its detail here, and a null or missing tracking_details gives none.
  const std::vector<TrackingMessage> messages = {
      {"1001", "Out for delivery"}, {"1001", "unknown"},         {"1001", "in_transit"},
      {"1001", "unknown"},          {"1001", "no status above"},
  };
  EXPECT_EQ(client.fetch_tracking_messages("1001"), messages);

  const auto seen = requests(2);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/merro-win/admin/api/2024-01/orders/1001/fulfillments.json");
    EXPECT_EQ(r.headers.find("X-Shopify-Access-Token")->second, kToken);
  }
}

// A failed read must not look like an order with no fulfilments yet, which
// the projection reads as "Preparing".
TEST_F(ShopifyRest, FailuresAreErrorsAndSilent) {
  // The order id picks the answer: 1 gets a body that does not parse, 2 an object with no list,
  // and any other id comes back as the HTTP status, so order 404 answers 404.
  server.routes().Get(R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)",
                      [](const httplib::Request& req, httplib::Response& res) {
                        const std::string id = req.matches[1];
                        if (id == "1") return answer_json(res, "not json");
                        if (id == "2") return answer_json(res, "{}");
                        answer_json(res, "{}", std::stoi(id));
                      });
  start();
  ::testing::internal::CaptureStderr();
  for (const char* id : {"1", "401", "404", "500", "502"}) {
    EXPECT_FALSE(client.fetch_fulfillments(id)) << id;
    EXPECT_FALSE(client.fetch_tracking_messages(id)) << id;
  }
  // An answer without a fulfilment list is an order with none.
  EXPECT_EQ(client.fetch_fulfillments("2").value(), std::vector<shopify::Fulfillment>{});
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Five failing orders read two ways make ten requests and order 2 makes one more, which leaves
  // no room for a retry after 500 or 502.
  EXPECT_EQ(requests(11).size(), 11u);
}

// One readable fulfilment among bad entries would still move the card (to
// "Packing"), and none at all would set it back to "Preparing": an answer the
// store would never give fails the order's read whole, as a body that is not
// JSON does.
TEST_F(ShopifyRest, AMalformedFulfilmentAnswerFailsTheOrdersRead) {
  // The tracking check further down picks entries 0, 2 and 3 by index, so a new case belongs after
  // them. In entry 3 the first fulfilment has a numeric status, yet the error names an entry that
  // is not an object: shapes are checked over the whole list before the fields are read. The next
  // entry holds that fulfilment alone and fails on its status.
  const struct {
    const char* body;
    const char* why;
  } cases[] = {
      {R"({"fulfillments":{"0":{"status":"success","shipment_status":"delivered"}}})",
       "`fulfillments` is not an array"},
      {R"({"fulfillments":"none"})", "`fulfillments` is not an array"},
      {R"([{"status":"success"}])", "the answer is not an object"},
      {R"({"fulfillments":[{"status":5,"shipment_status":["delivered"]},"x",null]})", "a fulfilment is not an object"},
      {R"({"fulfillments":[{"status":5,"shipment_status":["delivered"]}]})", "fulfilment 0: `status` is not a text"},
      {R"({"fulfillments":[{"status":"success"},"x"]})", "a fulfilment is not an object"},
      {R"({"fulfillments":[{"status":"success"},null]})", "a fulfilment is not an object"},
      {R"({"fulfillments":[{"status":"success","shipment_status":["delivered"]}]})", "`shipment_status` is not a text"},
      {R"({"fulfillments":[{"status":"success","shipment_status":true}]})", "`shipment_status` is not a text"},
      {R"({"fulfillments":[{"status":{"s":"success"}}]})", "`status` is not a text"},
      {R"({"fulfillments":[{"status":"success","line_items":{"product_id":1}}]})", "`line_items` is not an array"},
      {R"({"fulfillments":[{"status":"success","line_items":[7]}]})", "a line item is not an object"},
      {R"({"fulfillments":[{"status":"success","line_items":[{"product_id":[1]}]}]})", "`product_id` is not a text"},
      {R"({"fulfillments":[{"line_items":[{"product_id":false}]}]})", "`product_id` is not a text"},
      {R"({"fulfillments":[{"line_items":[{"product_id":1.5}]}]})", "`product_id` is not a text"},
      {R"({"fulfillments":[{"status":"success","status":"cancelled"}]})", "duplicate field `status`"},
  };
  std::string body;
  server.routes().Get("/merro-win/admin/api/2024-01/orders/1001/fulfillments.json",
                      [&](const httplib::Request&, httplib::Response& res) { answer_json(res, body); });
  start();
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    body = c.body;
    const auto read = client.fetch_fulfillments("1001");
    // Stops here on success, since error() may be read only on a failed result.
    ASSERT_FALSE(read) << c.body;
    EXPECT_EQ(read.error().kind, shopify::ShopifyError::Kind::Parse) << c.body;
    EXPECT_THAT(read.error().message, ::testing::HasSubstr(c.why)) << c.body;
  }
  // The tracking read of the same answer refuses what is no list of
  // objects, and a detail whose text is of another type.
  for (const char* refused :
       {cases[0].body, cases[2].body, cases[3].body, R"({"fulfillments":[{"tracking_details":"none"}]})",
        R"({"fulfillments":[{"tracking_details":[5]}]})", R"({"fulfillments":[{"tracking_details":[{"status":5}]}]})",
        R"({"fulfillments":[{"tracking_details":[{"message":7,"status":"x"}]}]})"}) {
    body = refused;
    const auto read = client.fetch_tracking_messages("1001");
    ASSERT_FALSE(read) << refused;
    EXPECT_EQ(read.error().kind, shopify::ShopifyError::Kind::Parse) << refused;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ShopifyRest, IdsAndSlugsThatWouldChangeTheAddressSendNothing) {
  start();
  // Pasted into the path, "1/../2" would name order 2, "12?x=1" would start a query and "1%2F2"
  // would hide a slash. The server runs without routes, just to show that no request arrives.
  for (const char* id : {"", "1/../2", "12?x=1", "..", "gid://shopify/Order/1", "1%2F2"}) {
    EXPECT_FALSE(client.fetch_fulfillments(id)) << id;
  }
  // Placed before the store domain, the slash in this slug would end the host name early and the
  // hash would turn the rest into a fragment, so the token would go to another host.
  const ShopifyClient evil("evil.example/#", kToken);
  EXPECT_FALSE(evil.rest_base_url());
  EXPECT_FALSE(evil.fetch_fulfillments("1001"));
  EXPECT_FALSE(evil.fetch_tracking_messages("1001"));
  ::testing::internal::CaptureStderr();
  // Unlike the REST reads, this one logs its refusal, and the logged text must not carry the
  // token.
  EXPECT_FALSE(evil.orders_by_tag("merro-win"));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, ::testing::StartsWith("[shopify] GraphQL orders_by_tag failed: HTTP error: store slug"));
  EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr(kToken)));
  EXPECT_TRUE(requests(1).empty());

  // Clears the endpoints, so the address falls back to the public host built from the slug. Keep
  // this last: a read after it would no longer go to the test server.
  http::set_service_endpoints({});
  EXPECT_EQ(client.rest_base_url().value(), "https://merro-win.myshopify.com/admin/api/2024-01");
}

// The throttle is told by the body of the answer, not by an HTTP status. The caller gets the error
// kind, and the log line joins that kind to the store's message.
TEST_F(ShopifyRest, OrdersByTagLogsAThrottleAndHandsItOn) {
  server.routes().Post(
      "/merro-win/admin/api/2026-01/graphql.json", [](const httplib::Request&, httplib::Response& res) {
        answer_json(res, R"({"errors":[{"message":"Throttled by store","extensions":{"code":"THROTTLED"}}]})");
      });
  start();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(client.orders_by_tag("merro-win").error().kind, shopify::ShopifyError::Kind::Throttled);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[shopify] GraphQL orders_by_tag failed: Throttled: Throttled by store\n");
}

TEST_F(ShopifyRest, OrdersByTagReturnsTheGraphqlOrders) {
  server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                       [](const httplib::Request&, httplib::Response& res) {
                         // With hasNextPage false there is no further page to ask for, so one
                         // answer is enough for whole() to hold.
                         answer_json(res, R"({"data":{"orders":{"pageInfo":{"hasNextPage":false},
      "nodes":[{"legacyResourceId":"5","customer":{"legacyResourceId":"9"}}]}}})");
                       });
  start();
  ::testing::internal::CaptureStderr();
  const auto orders = client.orders_by_tag("merro-win").value();
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(orders.whole());
  ASSERT_EQ(orders.rows.size(), 1u);
  EXPECT_EQ(orders.rows[0].legacy_resource_id, "5");
  EXPECT_EQ(orders.rows[0].customer.legacy_resource_id, "9");
}

}  // namespace
}  // namespace mw::test
