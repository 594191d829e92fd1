// Answers of the store and of Discord that no honest server gives: nested
// past the cap, longer pages than asked for, fields past their bound. Each
// costs its call or its item, never the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "integrations/discord/user_client.h"
#include "integrations/shopify/graphql_client.h"
#include "integrations/shopify/rest_client.h"
#include "tests/integrations/http_test_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// The mock server finds the store's slug as the first segment of the path, where the real address
// has it in the host name.
constexpr const char* kGraphqlPath = "/merro-win/admin/api/2026-01/graphql.json";

// The brackets are balanced, so with a fitting `before` and `after` the text is valid JSON and
// only its depth can get it refused. deep("", "", 3) gives "[[[]]]".
std::string deep(const std::string& before, const std::string& after, std::size_t depth) {
  return before + std::string(depth, '[') + std::string(depth, ']') + after;
}

json order(int n, const std::string& first_name = "Ada") {
  return {{"legacyResourceId", std::to_string(n)},
          {"tags", {"merro-win"}},
          {"customer", {{"legacyResourceId", "77"}, {"firstName", first_name}}}};
}

// Every request of the store and of Discord answered with `body`.
class HostileRemote : public RemoteTest {
 protected:
  // One handler serves all four routes and reads `body` when the request arrives. A test sets
  // `body` before each call and so decides what that call gets, whichever client makes it.
  void SetUp() override {
    const auto answer = [this](const httplib::Request&, httplib::Response& res) { answer_json(res, body); };
    server.routes().Post(kGraphqlPath, answer);
    server.routes().Get(R"(/merro-win/admin/api/2024-01/orders/\d+/fulfillments.json)", answer);
    server.routes().Get("/api/v10/users/@me/guilds", answer);
    server.routes().Get(R"(/api/v10/guilds/\d+/members/search)", answer);
    start();
  }
  shopify::ShopifyGraphqlClient graphql{"merro-win", "shpat_token"};
  shopify::ShopifyClient rest{"merro-win", "shpat_token"};
  std::string body;
};

TEST_F(HostileRemote, DeepAnswersFailTheirCallAndNothingElse) {
  // The reason that every call below must report, whichever client it goes through. The bodies
  // nest 120,000 levels or more, so a parser that recursed once per level without a cap could
  // exhaust the stack.
  const std::string too_deep = "nested deeper than 64 levels";
  const struct {
    const char* call;
    std::string body;
    // Takes error() without a check, so each body in the table has to make its call fail.
    std::function<std::string()> run;
  } cases[] = {
      {"orders", deep(R"({"data":{"orders":{"nodes":)", "}}}", 300'000),
       [&] { return to_string(graphql.fetch_tagged_orders("merro-win").error()); }},
      {"returns", deep(R"({"data":)", "}", 120'000),
       [&] { return to_string(graphql.fetch_order_returns("1").error()); }},
      {"tracking", deep(R"({"errors":)", "}", 120'000),
       [&] { return to_string(graphql.fetch_return_tracking("1").error()); }},
      {"guilds", deep("", "", 120'000), [&] { return discord::list_bot_guilds("bot").error(); }},
      {"members", deep("", "", 120'000),
       [&] { return discord::DiscordUserClient("bot").search_member("1", "ana").error(); }},
  };
  for (const auto& c : cases) {
    // Has to come before run(), since the handler answers with whatever `body` holds at that
    // moment.
    body = c.body;
    EXPECT_THAT(c.run(), HasSubstr(too_deep)) << c.call;
  }
  body = deep(R"({"fulfillments":)", "}", 120'000);
  EXPECT_THAT(to_string(rest.fetch_fulfillments("1").error()), HasSubstr(too_deep));

  // orders_by_tag hands back no reason with its failure, so the depth message can be checked only
  // in the line it logs.
  body = deep(R"({"data":{"orders":{"nodes":)", "}}}", 300'000);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(rest.orders_by_tag("merro-win"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[shopify] GraphQL orders_by_tag failed: Parse error: " + too_deep));
}

TEST_F(HostileRemote, PagesKeepWhatTheyAskedForAndOverlongRecordsAreRefusedByTheirIds) {
  // One byte past the 4096 that the refusals below name.
  const std::string big(4097, 'x');
  // Orders 1 to 80, of which the first has the overlong name. The refused order still uses one of
  // the 50 places: reading ends at node 50, not at the fiftieth good order, so orders 2 to 50
  // remain.
  json nodes = json::array({order(1, big), order(2)});
  for (int i = 3; i <= 80; ++i) nodes.push_back(order(i));
  body = json{{"data", {{"orders", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", nodes}}}}}}.dump();
  testing::internal::CaptureStderr();
  auto orders = graphql.fetch_tagged_orders("merro-win");
  const std::string orders_log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(orders) << to_string(orders.error());
  EXPECT_EQ(orders->rows.size(), 49u);  // the first 50 nodes, less the refused one
  EXPECT_EQ(orders->rows.back().legacy_resource_id, "50");
  // The 30 orders past those asked for are not read, and say so.
  EXPECT_EQ(orders->left_out, (std::vector<std::string>{"refused order 1: a field over 4096 bytes",
                                                        "page 1: it held more than the 50 orders asked for"}));
  EXPECT_THAT(orders_log, HasSubstr("[shopify-graphql] Refusing order 1: a field over 4096 bytes\n"));

  // The overlong product_id is in the first fulfilment, at position 0, which is the number in the
  // error below. The second is there so that a read which merely skipped the first would still
  // return a row and fail the test.
  body = json{{"fulfillments",
               {{{"status", "success"}, {"line_items", {{{"product_id", big}}}}},
                {{"status", "success"}, {"line_items", {{{"product_id", 9}}}}}}}}
             .dump();
  // Left out, the fulfilment would move the card's status back: the order's
  // read fails instead, and the caller's log line names the order.
  const auto fulfillments = rest.fetch_fulfillments("42");
  ASSERT_FALSE(fulfillments);
  EXPECT_EQ(to_string(fulfillments.error()), "Parse error: fulfilment 0: a field over 4096 bytes");

  // 250 guilds, the first with an overlong name. Its id is readable, so the log names it by that
  // id, not by its position.
  json guilds = json::array({{{"id", "1"}, {"name", big}}});
  for (int i = 2; i <= 250; ++i) guilds.push_back({{"id", std::to_string(i)}, {"name", "g"}});
  body = guilds.dump();
  testing::internal::CaptureStderr();
  const auto listed = discord::list_bot_guilds("bot");
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[discord] Refusing guild 1: a field over 4096 bytes\n"));
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->rows.size(), 199u);  // Discord's page of 200, less the refused one
  // Two things are missing here, the refused guild and those past 200, and either is enough for a
  // partial listing.
  EXPECT_FALSE(listed->whole());

  // Here the id itself is overlong. The log line still names the member by it, so the check
  // matches just its first letters.
  body = json::array({{{"user", {{"id", big}, {"username", "ana"}}}}}).dump();
  testing::internal::CaptureStderr();
  const auto member = discord::DiscordUserClient("bot").search_member("1", "ana");
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[discord] Refusing member xxxx"));
  ASSERT_TRUE(member) << member.error();
  // The outer result holds a value and the inner optional is empty. A refused member reads as no
  // member found, not as a failed search.
  EXPECT_EQ(*member, std::nullopt);
}

}  // namespace
}  // namespace mw::test
