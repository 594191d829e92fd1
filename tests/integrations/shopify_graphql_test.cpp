/*
 * Runs the store's GraphQL client against a mock server and checks both the requests it sends and
 * what it makes of the answers. Most tests register one route, change its canned answer between
 * calls and compare the result, the error text or the captured log. Tagged orders are read page by
 * page: a bad order, or a fault on a later page, costs that part and leaves the listing partial,
 * while a first page that can't be read is an error. Returns and their tracking are stricter, and
 * one field of the wrong type fails the whole read. The server must be started before the first
 * call, and the answer set before the call it is meant for.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "integrations/shopify/graphql_client.h"
#include "tests/integrations/http_test_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using shopify::ShopifyGraphqlClient;
using ::testing::HasSubstr;
using ::testing::Not;

// Sent in a header with each request, and also searched for in error texts, where it must not
// appear.
constexpr const char* kToken = "shpat_test_token";
constexpr const char* kGraphqlPath = "/merro-win/admin/api/2026-01/graphql.json";

// The id is 1000 + n and the name "#n", so a row's position can be read from its id:
// order_node(119) has the id "1119".
json order_node(int n) {
  return {{"legacyResourceId", std::to_string(1000 + n)},
          {"name", "#" + std::to_string(n)},
          {"tags", {"merro-win"}},
          {"displayFulfillmentStatus", "FULFILLED"},
          {"customer", {{"legacyResourceId", "77"}, {"firstName", "Ada"}, {"lastName", "L"}, {"email", "a@x"}}}};
}

// Holds `count` orders numbered from `first`. `more` and `cursor` are set apart from each other,
// and a null cursor leaves endCursor out instead of writing a JSON null.
json orders_page(int first, int count, bool more, const char* cursor) {
  json nodes = json::array();
  for (int i = 0; i < count; ++i) nodes.push_back(order_node(first + i));
  json page_info = {{"hasNextPage", more}};
  if (cursor) page_info["endCursor"] = cursor;
  return {{"data", {{"orders", {{"pageInfo", page_info}, {"nodes", nodes}}}}}};
}

// One canned answer for every GraphQL request; tests swap it between calls.
class ShopifyGraphql : public RemoteTest {
 protected:
  // The handler reads both fields when a request arrives. The calls wait for their answer, so a
  // test can change the fields between calls without registering the route again.
  void serve_fixed() {
    server.routes().Post(kGraphqlPath, [this](const httplib::Request&, httplib::Response& res) {
      answer_json(res, answer_body, answer_status);
    });
    start();
  }
  ShopifyGraphqlClient client{"merro-win", kToken};
  // Parsed by the client unless the status is an error. This default has no data, so a test that
  // expects success must replace it.
  std::string answer_body = "{}";
  int answer_status = 200;
};

TEST_F(ShopifyGraphql, ReadsThreePagesWithTheCursorsInByteOrderedBodies) {
  // The pages hold 50, 50 and 20 orders and are chosen by the cursor sent, not by counting
  // requests. A client that sent a wrong cursor would get the last page and end with too few rows.
  server.routes().Post(kGraphqlPath, [](const httplib::Request& req, httplib::Response& res) {
    const json vars = json::parse(req.body)["variables"];
    // contains() is also true for a null, so a first request that sent "cursor":null would not get
    // this page. The key has to be missing.
    if (!vars.contains("cursor")) return answer_json(res, orders_page(0, 50, true, "c1").dump());
    if (vars["cursor"] == "c1") return answer_json(res, orders_page(50, 50, true, "c2").dump());
    answer_json(res, orders_page(100, 20, false, nullptr).dump());
  });
  start();

  ::testing::internal::CaptureStderr();
  auto orders = client.fetch_tagged_orders("merro-win");
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(orders) << shopify::to_string(orders.error());
  EXPECT_TRUE(orders->whole());
  ASSERT_EQ(orders->rows.size(), 120u);
  // The last row is node 119, and 1000 + 119 is its id. It shows that the pages were joined in
  // order.
  EXPECT_EQ(orders->rows.at(119).legacy_resource_id, "1119");
  // Compared whole: one line for the listing, none for its pages.
  EXPECT_EQ(log, "[shopify-graphql] Fetched 120 orders with tag 'merro-win'\n");

  const auto seen = requests(3);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kGraphqlPath);
    EXPECT_EQ(r.headers.find("X-Shopify-Access-Token")->second, kToken);
    EXPECT_EQ(r.headers.find("Content-Type")->second, "application/json");
    EXPECT_THAT(r.body, ::testing::StartsWith(
                            R"({"query":"\nquery FetchTaggedOrders($queryStr: String!, $cursor: String) {\n)"));
  }
  // The bodies are compared as text, so the order of the keys matters: query before variables, and
  // cursor before queryStr, the sorted order that nlohmann::json keeps. The first body has no
  // cursor key.
  EXPECT_THAT(seen[0].body, ::testing::EndsWith(R"(}\n","variables":{"queryStr":"tag:merro-win"}})"));
  EXPECT_THAT(seen[1].body, ::testing::EndsWith(R"(,"variables":{"cursor":"c1","queryStr":"tag:merro-win"}})"));
  EXPECT_THAT(seen[2].body, ::testing::EndsWith(R"(,"variables":{"cursor":"c2","queryStr":"tag:merro-win"}})"));
}

// A store that always has a next page would keep the cycle reading and its
// orders growing: the listing stops within its bounds, partial, with the
// orders it read.
TEST_F(ShopifyGraphql, EndlessAndRepeatingCursorsStopTheListingPartialWithinItsBounds) {
  struct Case {
    std::string name;
    std::function<std::string(int)> cursor;  // the cursor of the n-th page answered
    http::PageBounds bounds;
    // The number of requests after which the listing must have stopped. Each answer holds three
    // orders, so it also gives the number of rows.
    int requests;
    std::string why;
  };
  // With "same" the second page repeats the first one's cursor, so two requests are made. The
  // cycle gives a, b and a again, so the third page is the repeat. The cursors of 4001 bytes add
  // up to 4001, 8002 and 12003, and pass 10,000 on the third page. The overlong cursor is refused
  // on the first page, before it is ever sent.
  const std::vector<Case> cases = {
      {"same cursor", [](int) { return std::string("same"); }, {}, 2, "repeated an earlier page's cursor"},
      {"a cycle", [](int n) { return std::string(n % 2 ? "b" : "a"); }, {}, 3, "repeated an earlier page's cursor"},
      {"new cursors", [](int n) { return "c" + std::to_string(n); }, {.max_pages = 4}, 4, "more than 4 pages"},
      {"orders past the bytes",
       [](int n) { return "c" + std::to_string(n); },
       {.max_bytes = 150},
       2,
       "more than 150 bytes of rows"},
      // Each cursor is kept to spot a repeat, so the bytes count them too.
      {"cursors past the bytes",
       [](int n) { return std::string(4000, 'x') + std::to_string(n); },
       {.max_bytes = 10'000},
       3,
       "more than 10000 bytes of rows and cursors"},
      {"a cursor past 4 KiB", [](int) { return std::string(4097, 'c'); }, {}, 1, "a cursor of more than 4096 bytes"},
  };
  // Serves both as the index of the page to answer and as the count checked after the call, so it
  // must be reset for each case.
  int answered = 0;
  const Case* current = nullptr;
  server.routes().Post(kGraphqlPath, [&](const httplib::Request&, httplib::Response& res) {
    // The cursor's text is a temporary that lives until the end of this statement. That is long
    // enough, because orders_page copies it into the page.
    answer_json(res, orders_page(0, 3, true, current->cursor(answered++).c_str()).dump());
  });
  start();
  int seen = 0;
  for (const Case& c : cases) {
    // Must point at the case before the call, since the handler takes the cursor from it.
    current = &c;
    answered = 0;
    ::testing::internal::CaptureStderr();
    // The bounds are given to the constructor, so each case needs a client of its own.
    auto orders = ShopifyGraphqlClient("merro-win", kToken, c.bounds).fetch_tagged_orders("merro-win");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(orders) << c.name;
    // The page that trips a bound keeps its rows. Each page also holds the same three orders, 1000
    // to 1002, so the count shows that orders with equal ids are not merged.
    EXPECT_EQ(orders->rows.size(), 3u * c.requests) << c.name;
    ASSERT_EQ(orders->left_out.size(), 1u) << c.name;
    EXPECT_THAT(orders->left_out[0], HasSubstr(c.why)) << c.name;
    // The server's record runs on over all the cases, so the total is compared once, after the
    // loop.
    seen += c.requests;
    EXPECT_EQ(answered, c.requests) << c.name;
  }
  EXPECT_EQ(requests(seen).size(), static_cast<std::size_t>(seen));
}

// Each field is read as the store types it, or the order is refused: the
// listing keeps the others and says it is not whole. Orders without a
// customer are the store's own and leave the listing whole.
TEST_F(ShopifyGraphql, ReadsEachOrderFieldAsItsTypeOrRefusesTheOrder) {
  const json customer = {{"legacyResourceId", "77"}};
  // Starts from an order that would be accepted and replaces the given members. update() swaps a
  // whole member and does not merge into it, so a case that gives a customer must repeat its id if
  // it wants one.
  const auto with = [&](json fields) {
    json node = {{"legacyResourceId", "9"}, {"customer", customer}};
    node.update(fields);
    return node;
  };
  struct Case {
    std::string name;
    json node;
    std::string refused;  // empty: the listing stays whole
  };
  // The first three nodes lack values but have no wrong type, so the listing stays whole. The
  // others each have one fault and must be refused with a reason that names the field. update()
  // can't remove a member, so the nodes without a customer or an id are written out in full.
  const std::vector<Case> cases = {
      {"no customer", {{"legacyResourceId", "9"}}, ""},
      {"a null customer", with({{"customer", nullptr}}), ""},
      {"nulls and empty texts", with({{"name", nullptr}, {"tags", nullptr}, {"displayFulfillmentStatus", ""}}), ""},
      {"a numeric id", with({{"legacyResourceId", 9}}), "`legacyResourceId` is not a text"},
      {"no id", json{{"customer", customer}}, "no numeric id"},
      {"an id of letters", with({{"legacyResourceId", "9a"}}), "no numeric id"},
      {"a numeric name", with({{"name", 5}}), "`name` is not a text"},
      {"a tag that is no text", with({{"tags", {"a", 5}}}), "a tag is not a text"},
      {"tags as a text", with({{"tags", "a"}}), "`tags` is not an array"},
      {"a status that is no text", with({{"displayFulfillmentStatus", true}}),
       "`displayFulfillmentStatus` is not a text"},
      {"a customer as a text", with({{"customer", "77"}}), "`customer` is not an object"},
      {"a customer id as a number", with({{"customer", {{"legacyResourceId", 77}}}}), "customer's `legacyResourceId`"},
      {"an e-mail as a list", with({{"customer", {{"legacyResourceId", "77"}, {"email", json::array()}}}}),
       "customer's `email` is not a text"},
      {"a node that is no object", json(5), "the order is not an object"},
  };
  serve_fixed();
  for (const Case& c : cases) {
    // Order 1000 comes first and is good, and the case's node follows it. The same page thus shows
    // that a refused order does not take its neighbour with it.
    json page = orders_page(0, 1, false, nullptr);
    page["data"]["orders"]["nodes"].push_back(c.node);
    answer_body = page.dump();
    ::testing::internal::CaptureStderr();
    auto orders = client.fetch_tagged_orders("merro-win");
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(orders) << c.name;
    ASSERT_FALSE(orders->rows.empty()) << c.name;
    EXPECT_EQ(orders->rows[0].legacy_resource_id, "1000") << c.name;
    // These cases check only that the listing is whole; the number of rows is left open.
    if (c.refused.empty()) {
      EXPECT_TRUE(orders->whole()) << c.name << ": " << http::left_out_summary(orders->left_out);
      continue;
    }
    EXPECT_EQ(orders->rows.size(), 1u) << c.name;
    ASSERT_EQ(orders->left_out.size(), 1u) << c.name;
    EXPECT_THAT(orders->left_out[0], HasSubstr(c.refused)) << c.name;
    EXPECT_THAT(log, HasSubstr("[shopify-graphql] Refusing order ")) << c.name;
  }

  // One order with its gaps side by side. A missing name, an empty status and an empty e-mail
  // become nullopt, while a missing customer id and a null last name become empty texts.
  json page = orders_page(0, 0, false, nullptr);
  page["data"]["orders"]["nodes"].push_back(
      {{"legacyResourceId", "3"},
       {"tags", {"a", "b"}},
       {"displayFulfillmentStatus", ""},
       {"customer", {{"email", ""}, {"firstName", "Bo"}, {"lastName", nullptr}}}});
  answer_body = page.dump();
  ::testing::internal::CaptureStderr();
  auto orders = client.fetch_tagged_orders("merro-win");
  // An exact match, so none of the gaps may log a refusal.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[shopify-graphql] Fetched 1 orders with tag 'merro-win'\n");
  ASSERT_TRUE(orders);
  const shopify::ShopifyOrder expected{
      .legacy_resource_id = "3",
      .name = std::nullopt,
      .tags = {"a", "b"},
      .display_fulfillment_status = std::nullopt,
      .customer = {.legacy_resource_id = "", .first_name = "Bo", .last_name = "", .email = std::nullopt}};
  EXPECT_EQ(orders->rows, std::vector{expected});
  EXPECT_TRUE(orders->whole());
}

// A page that is no page of orders, or that says nothing sure about the
// next, ends the listing partial with the orders read before it; a member
// given twice refuses the page it is in. Only a first page that cannot be
// read at all is the listing's error.
TEST_F(ShopifyGraphql, APageCutOrWrongTypedEndsTheListingPartial) {
  // The first page of each case: two orders and the cursor c1, so a second request always follows.
  const std::string good = orders_page(0, 2, true, "c1").dump();
  // Has only the two ids, which is enough for the order to be read and counted.
  const std::string node = R"({"legacyResourceId":"1","customer":{"legacyResourceId":"77"}})";
  struct Case {
    std::string name;
    std::string second;  // the second page as the store answers it
    std::size_t rows;    // orders kept from both pages
    std::string why;
  };
  // The row count tells how much of the second page was used. It is 3 where the nodes were
  // readable and only the paging information was wrong: two orders from the first page and one
  // from this. It is 2 where the page gave no orders or was refused as a whole, as with the id
  // given twice, even if it held a good order.
  const std::vector<Case> cases = {
      {"data null", R"({"data":null})", 2, "page 2: the answer holds no orders"},
      {"no orders", R"({"data":{}})", 2, "page 2: the answer holds no orders"},
      {"orders as a list", R"({"data":{"orders":[]}})", 2, "`orders` is not an object"},
      {"nodes as a text", R"({"data":{"orders":{"nodes":"x","pageInfo":{"hasNextPage":false}}}})", 2,
       "`nodes` is not an array"},
      {"no pageInfo", R"({"data":{"orders":{"nodes":[)" + node + "]}}}", 3, "no `pageInfo`"},
      {"hasNextPage as a text",
       R"({"data":{"orders":{"nodes":[)" + node + R"(],"pageInfo":{"hasNextPage":"true","endCursor":"c2"}}}})", 3,
       "`hasNextPage` is not a boolean"},
      {"hasNextPage missing", R"({"data":{"orders":{"nodes":[)" + node + R"(],"pageInfo":{}}}})", 3,
       "does not say whether more follow"},
      {"a numeric cursor",
       R"({"data":{"orders":{"nodes":[)" + node + R"(],"pageInfo":{"hasNextPage":true,"endCursor":7}}}})", 3,
       "`endCursor` is not a text"},
      {"more without a cursor",
       R"({"data":{"orders":{"nodes":[)" + node + R"(],"pageInfo":{"hasNextPage":true,"endCursor":null}}}})", 3,
       "claims more but gives no cursor"},
      {"an id given twice",
       R"({"data":{"orders":{"nodes":[{"legacyResourceId":"1","legacyResourceId":"2","customer":null}],)"
       R"("pageInfo":{"hasNextPage":false}}}})",
       2, "page 2 was not read: Parse error: duplicate field `legacyResourceId`"},
      {"errors beside data",
       R"({"errors":[{"message":"Internal"}],"data":{"orders":{"nodes":[)" + node +
           R"(],"pageInfo":{"hasNextPage":false}}}})",
       2, "page 2 was not read: GraphQL error: Internal"},
      {"a failed request", "", 2, "page 2 was not read: HTTP error: status code 502"},
  };
  const Case* current = nullptr;
  server.routes().Post(kGraphqlPath, [&](const httplib::Request& req, httplib::Response& res) {
    // A request without a cursor is the first page of a listing, which is the same for all cases.
    if (!json::parse(req.body)["variables"].contains("cursor")) return answer_json(res, good);
    // An empty `second` stands for a failed request, answered with a 502.
    if (current->second.empty()) return answer_json(res, "{}", 502);
    answer_json(res, current->second);
  });
  start();
  for (const Case& c : cases) {
    current = &c;
    ::testing::internal::CaptureStderr();
    auto orders = client.fetch_tagged_orders("merro-win");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(orders) << c.name;
    EXPECT_EQ(orders->rows.size(), c.rows) << c.name;
    ASSERT_EQ(orders->left_out.size(), 1u) << c.name;
    EXPECT_THAT(orders->left_out[0], HasSubstr(c.why)) << c.name;
  }
}

// A first page that cannot be read leaves nothing to go on: the listing is
// the error. One that is read but holds no orders is an empty partial listing.
TEST_F(ShopifyGraphql, AFirstPageRefusedIsTheListingsError) {
  serve_fixed();
  // On a second page the same kind of duplicate leaves a partial listing. Here no page was read
  // before it, so the parse error becomes the listing's own.
  answer_body = R"({"data":{"orders":{"nodes":[{"legacyResourceId":"1","legacyResourceId":"2"}],)"
                R"("pageInfo":{"hasNextPage":false}}}})";
  auto refused = client.fetch_tagged_orders("merro-win");
  ASSERT_FALSE(refused);
  EXPECT_EQ(shopify::to_string(refused.error()), "Parse error: duplicate field `legacyResourceId`");

  // This page can be parsed and simply has no orders in it, so the call succeeds with no rows and
  // the listing is marked partial.
  answer_body = R"({"data":null})";
  ::testing::internal::CaptureStderr();
  auto empty = client.fetch_tagged_orders("merro-win");
  // The closing line is logged for a partial listing too, and the count of 0 doesn't tell it from
  // a whole but empty one.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[shopify-graphql] Fetched 0 orders with tag 'merro-win'\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.empty());
  EXPECT_FALSE(empty->whole());
}

TEST_F(ShopifyGraphql, MapsErrorsThrottlingAndStatuses) {
  serve_fixed();
  // `display` is the complete error text. An error status is reported alone, whatever the body
  // holds. With status 200, `errors` is looked at before `data`. One THROTTLED code turns the
  // whole answer into a throttling error that shows only that entry's message, or "Throttled" if
  // it has none: "A" is dropped in the second case.
  struct Case {
    int status;
    std::string body;
    std::string display;
  } cases[] = {
      {200, R"({"errors":[{"message":"A"},{"message":"B"}],"data":{}})", "GraphQL error: A; B"},
      {200, R"({"errors":[{"message":"A"},{"extensions":{"code":"THROTTLED"}}]})", "Throttled: Throttled"},
      {200, R"({"errors":[{"message":"Slow","extensions":{"code":"THROTTLED"}}]})", "Throttled: Slow"},
      {200, R"({"errors":[{"path":["x"]}]})", "GraphQL error: "},
      {200, R"({"errors":{"message":"not a list"},"data":{}})", "GraphQL error: `errors` is not an array"},
      {200, R"({"errors":"Internal","data":{}})", "GraphQL error: `errors` is not an array"},
      {200, R"({"data":5})", "Parse error: `data` is not an object"},
      {200, R"([{"data":{}}])", "Parse error: No 'data' field in response"},
      {200, R"({"data":{},"data":{}})", "Parse error: duplicate field `data`"},
      {200, R"({"extensions":{}})", "Parse error: No 'data' field in response"},
      {401, R"({"errors":"[API] Invalid API key or access token"})", "HTTP error: status code 401"},
      {403, "{}", "HTTP error: status code 403"},
      {429, "{}", "HTTP error: status code 429"},
      {500, "{}", "HTTP error: status code 500"},
      {503, "oops", "HTTP error: status code 503"},
  };
  for (const auto& c : cases) {
    answer_status = c.status;
    answer_body = c.body;
    auto data = client.post_query("{ shop { name } }", std::nullopt);
    ASSERT_FALSE(data) << c.body;
    EXPECT_EQ(shopify::to_string(data.error()), c.display) << c.body;
    // Error texts can end up in logs or on the screen, so the token must not be part of them.
    EXPECT_THAT(shopify::to_string(data.error()), Not(HasSubstr(kToken)));
  }

  answer_status = 200;
  answer_body = "<html>";
  auto bad = client.post_query("{ shop { name } }", std::nullopt);
  ASSERT_FALSE(bad);
  // The rest of the message is the parser's own wording, so only the kind and the start of the
  // debug form are checked.
  EXPECT_EQ(bad.error().kind, shopify::ShopifyError::Kind::Parse);
  EXPECT_THAT(shopify::debug_form(bad.error()), ::testing::StartsWith("Parse(\""));

  // An empty `errors` list is no error. The caller gets what `data` holds, without the envelope
  // around it.
  answer_body = R"({"errors":[],"data":{"shop":1}})";
  auto ok = client.post_query("{ shop { name } }", std::nullopt);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, json({{"shop", 1}}));
  // The 15 cases and the two calls after them make 17 requests, so none was retried, not even the
  // 429. Without variables the body has no "variables" key at all.
  EXPECT_EQ(requests(17).back().body, R"({"query":"{ shop { name } }"})");
}

TEST_F(ShopifyGraphql, ReadsReturnsWithGlobalIdsAndRefusesUnknownStatuses) {
  serve_fixed();
  // The second return has only a status and is still read, with empty texts and no line items. A
  // line item whose quantity is missing or null counts as 1, which gives 2, 1 and 1 for the first
  // return.
  answer_body = R"({"data":{"order":{"returns":{"nodes":[
      {"id":"gid://shopify/Return/5","status":"OPEN","name":"#1-R1",
       "returnLineItems":{"nodes":[{"quantity":2},{},{"quantity":null}]}},
      {"status":"CLOSED"}]}}}})";
  auto returns = client.fetch_order_returns("123");
  ASSERT_TRUE(returns) << shopify::to_string(returns.error());
  ASSERT_EQ(returns->size(), 2u);
  EXPECT_EQ(returns->at(0),
            (shopify::OrderReturn{
                "gid://shopify/Return/5", "#1-R1", {{"", 2}, {"", 1}, {"", 1}}, shopify::ReturnStatus::Open}));
  EXPECT_EQ(returns->at(1), (shopify::OrderReturn{"", "", {}, shopify::ReturnStatus::Closed}));

  // An id that is already global is sent as it is, while the bare "123" above gets the order
  // prefix put before it.
  ASSERT_TRUE(client.fetch_order_returns("gid://shopify/Order/9"));
  const auto seen = requests(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_THAT(seen[0].body, ::testing::EndsWith(R"(","variables":{"id":"gid://shopify/Order/123"}})"));
  EXPECT_THAT(seen[1].body, ::testing::EndsWith(R"(","variables":{"id":"gid://shopify/Order/9"}})"));
  EXPECT_THAT(seen[0].body, HasSubstr(R"(query OrderReturns($id: ID!) {)"));

  // The first return is good, but the unknown status of the second fails the whole read.
  answer_body = R"({"data":{"order":{"returns":{"nodes":[{"status":"OPEN"},{"status":"LOST"}]}}}})";
  auto unknown = client.fetch_order_returns("123");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(shopify::to_string(unknown.error()), "Parse error: Unknown return status: LOST");

  // An order that the store doesn't have reads as one without returns, not as an error.
  answer_body = R"({"data":{"order":null}})";
  auto none = client.fetch_order_returns("123");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

// A field of another type than the store gives fails the read whole: a
// return read in part would look like an order without that return.
TEST_F(ShopifyGraphql, ReturnsAndDeliveriesOfAnotherShapeFailTheirRead) {
  serve_fixed();
  const auto returns = [](const std::string& node) {
    return R"({"data":{"order":{"returns":{"nodes":[)" + node + "]}}}}";
  };
  // Both arguments are pasted in as raw JSON, so a status has to bring its own quotes. That is how
  // one case can pass the bare number 1.
  const auto tracking = [](const std::string& delivery, const std::string& status = R"("OPEN")") {
    return R"({"data":{"node":{"reverseFulfillmentOrders":{"nodes":[{"status":)" + status +
           R"(,"reverseDeliveries":{"nodes":[)" + delivery + "]}}]}}}}";
  };
  struct Case {
    // Chooses the method under test. Both return the same error type, so one loop can check them.
    bool returns;  // else the tracking read
    std::string body;
    std::string why;
  };
  // Each body has a single wrong type, at different depths from the order down to a line item's
  // quantity. 4294967296 is 2 to the power of 32, the first value that no longer fits in 32 bits;
  // it must be refused, because cut to 32 bits it would become 0.
  const std::vector<Case> cases = {
      {true, returns(R"({"status":5})"), "`status` is not a text"},
      {true, returns(R"({"status":"OPEN","id":7})"), "`id` is not a text"},
      {true, returns(R"({"status":"OPEN","name":[]})"), "`name` is not a text"},
      {true, returns(R"({"status":"OPEN","returnLineItems":{"nodes":[{"quantity":"3"}]}})"),
       "`quantity` is not an integer"},
      {true, returns(R"({"status":"OPEN","returnLineItems":{"nodes":[{"quantity":4294967296}]}})"),
       "`quantity` is past 32 bits"},
      {true, returns(R"({"status":"OPEN","returnLineItems":"none"})"), "`returnLineItems` is not an object"},
      {true, returns(R"("OPEN")"), "an element of `nodes` is not an object"},
      {true, R"({"data":{"order":{"returns":{"nodes":{}}}}})", "`nodes` is not an array"},
      {true, R"({"data":{"order":"123"}})", "`order` is not an object"},
      {false, tracking(R"({"id":2})"), "`id` is not a text"},
      {false, tracking(R"({"deliverable":{"tracking":{"number":5}}})"), "`number` is not a text"},
      {false, tracking(R"({"deliverable":{"tracking":"1Z"}})"), "`tracking` is not an object"},
      {false, tracking(R"({"deliverable":3})"), "`deliverable` is not an object"},
      {false, tracking("{}", "1"), "`status` is not a text"},
      {false, R"({"data":{"node":{"reverseFulfillmentOrders":{"nodes":[{"reverseDeliveries":[]}]}}}})",
       "`reverseDeliveries` is not an object"},
  };
  for (const Case& c : cases) {
    answer_body = c.body;
    // error() is taken without a check, so each body in the table must make its read fail.
    const auto error = c.returns ? client.fetch_order_returns("1").error() : client.fetch_return_tracking("1").error();
    EXPECT_EQ(error.kind, shopify::ShopifyError::Kind::Parse) << c.body;
    EXPECT_THAT(error.message, HasSubstr(c.why)) << c.body;
  }
}

TEST_F(ShopifyGraphql, ReadsReverseDeliveriesAcrossFulfilmentOrders) {
  serve_fixed();
  // A delivery has no status of its own in the answer. It comes from the fulfilment order around
  // it and from the tracking number: with a number, COMPLETED gives Delivered and OPEN gives
  // InTransit. Without one it is Unknown, whatever the order's status, as d2 shows under
  // COMPLETED.
  answer_body = R"({"data":{"node":{"reverseFulfillmentOrders":{"nodes":[
      {"status":"COMPLETED","reverseDeliveries":{"nodes":[
        {"id":"d1","deliverable":{"tracking":{"number":"1Z"}}},
        {"id":"d2","deliverable":{"tracking":{"number":null}}}]}},
      {"status":"OPEN","reverseDeliveries":{"nodes":[
        {"id":"d3","deliverable":{"tracking":{"number":"9X"}}},
        {"deliverable":{}}]}}]}}}})";
  auto deliveries = client.fetch_return_tracking("77");
  ASSERT_TRUE(deliveries) << shopify::to_string(deliveries.error());
  using K = shopify::ReverseDeliveryStatus::Kind;
  // The deliveries of both fulfilment orders form one flat list in the order of the answer. The
  // last one has no id and keeps an empty text in its place.
  const std::vector<shopify::ReverseDelivery> expected = {
      {"d1", {K::Delivered, ""}},
      {"d2", {K::Unknown, "no_tracking_number"}},
      {"d3", {K::InTransit, ""}},
      {"", {K::Unknown, "no_tracking_number"}},
  };
  EXPECT_EQ(*deliveries, expected);
  EXPECT_EQ(shopify::debug_form(deliveries->at(1).status), R"(Unknown("no_tracking_number"))");
  EXPECT_EQ(shopify::debug_form(deliveries->at(0).status), "Delivered");
  // Equality looks at the reason as well as the kind, so the comparison with `expected` above
  // checks the reasons too.
  EXPECT_NE((shopify::ReverseDeliveryStatus{K::Unknown, "a"}), (shopify::ReverseDeliveryStatus{K::Unknown, "b"}));
  // A bare id gets the prefix for returns here, not the one for orders.
  EXPECT_THAT(requests(1).at(0).body, ::testing::EndsWith(R"("variables":{"id":"gid://shopify/Return/77"}})"));
}

TEST(ShopifyReturnStatus, ParsesTheFiveExactTexts) {
  using shopify::ReturnStatus;
  EXPECT_EQ(shopify::parse_return_status("REQUESTED"), ReturnStatus::Requested);
  EXPECT_EQ(shopify::parse_return_status("DECLINED"), ReturnStatus::Declined);
  // The match is exact, so the lower-case form of a valid status is unknown.
  EXPECT_EQ(shopify::parse_return_status("open"), std::nullopt);
  EXPECT_EQ(shopify::parse_return_status(""), std::nullopt);
  // An approved return still counts as open, although its status is not Open itself.
  EXPECT_TRUE(shopify::is_open(ReturnStatus::Approved));
  EXPECT_FALSE(shopify::is_open(ReturnStatus::Closed));
  EXPECT_FALSE(shopify::is_open(ReturnStatus::Declined));
}

TEST_F(ShopifyGraphql, RefusesASlugThatIsNotOneDnsLabelWithoutSending) {
  serve_fixed();
  // The slug becomes part of the host name, so a dot, a slash, a # or an @ in it could send the
  // request and its token to another host.
  for (const char* slug : {"evil.example/#", "evil.example", "a/b", "", "shop@evil"}) {
    const ShopifyGraphqlClient evil(slug, kToken);
    auto orders = evil.fetch_tagged_orders("merro-win");
    ASSERT_FALSE(orders) << slug;
    // The refusal is reported as an Http error although no request is made, so callers can't tell
    // the two apart by the kind.
    EXPECT_EQ(orders.error().kind, shopify::ShopifyError::Kind::Http);
    EXPECT_FALSE(evil.fetch_order_returns("1"));
    EXPECT_FALSE(shopify::endpoint(slug));
  }
  // The server is running and has its route, so a request sent to it would be recorded.
  EXPECT_TRUE(requests(1).empty());
  // Drops the mock address, so that the next line sees the real store's. It has to stay at the
  // end: a client call after it would go out to that host.
  http::set_service_endpoints({});
  EXPECT_EQ(shopify::endpoint("merro-win").value(), "https://merro-win.myshopify.com/admin/api/2026-01/graphql.json");
}

}  // namespace
}  // namespace mw::test
