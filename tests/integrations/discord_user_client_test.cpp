/*
 * Runs the Discord client code against a local HTTP server and checks the results, the log and the
 * requests that arrive. A test registers a route with a canned answer, calls start(), and then
 * calls list_bot_guilds or search_member. Handlers that capture by reference let one test change
 * status and body between calls without a second route. The member picking rules are also tested
 * on parsed JSON alone, with no server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "integrations/discord/user_client.h"
#include "tests/integrations/http_test_fixture.h"

namespace mw::test {
namespace {

using discord::DiscordGuild;
using discord::DiscordUser;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Sent in the Authorization header and searched for in error texts, which must not carry it.
constexpr const char* kBotToken = "bot-token-xyz";

class DiscordApi : public RemoteTest {
 protected:
  // The body is taken by value and copied into the handler, because the handler runs on later
  // requests, after this method has returned.
  void serve_guilds(int status, std::string body) {
    server.routes().Get("/api/v10/users/@me/guilds",
                        [=](const httplib::Request&, httplib::Response& res) { answer_json(res, body, status); });
    start();
  }
};

// A guild without its id or name is left out; one whose fields have another
// type is refused with its line; a repeated member refuses the answer.
TEST_F(DiscordApi, ListsGuildsInAnswerOrderLeavingOutIncompleteAndRefusingWrongTypedOnes) {
  // Seven entries, counted from zero. Entries 0 and 6 are kept. Entry 1 has no name and entry 5
  // has a null id, which counts as a missing one. Entries 2 and 3 hold a field of another type,
  // and entry 4 is not an object.
  serve_guilds(200, R"([{"id":"1","name":"One"},{"id":"2"},{"id":3,"name":"x"},{"id":"5","name":{"x":1}},7,)"
                    R"({"id":null,"name":"Six"},{"id":"4","name":"Four"}])");
  testing::internal::CaptureStderr();
  auto guilds = discord::list_bot_guilds(kBotToken);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(guilds) << guilds.error();
  EXPECT_EQ(guilds->rows, (std::vector<DiscordGuild>{{"1", "One"}, {"4", "Four"}}));
  // The summary numbers guilds by their place in the answer, from zero, and spells out the first
  // three of the five left out. The bare 7 and the null id make up the "2 more".
  EXPECT_EQ(http::left_out_summary(guilds->left_out),
            "guild 1 without its id or name; refused guild 2: `id` is not a text; refused guild 3: `name` is not a "
            "text; and 2 more");
  // The id is what names a guild in the log, so the place stays blank when the id itself could not
  // be read.
  EXPECT_THAT(log, HasSubstr("[discord] Refusing guild : `id` is not a text\n"));
  EXPECT_THAT(log, HasSubstr("[discord] Refusing guild 5: `name` is not a text\n"));
  EXPECT_THAT(log, HasSubstr("[discord] Refusing guild : it is not an object\n"));
  // Five entries are left out but three lines are written: the two incomplete ones, without a name
  // and with a null id, are left out without a log line.
  EXPECT_EQ(std::ranges::count(log, '\n'), 3);
  const auto seen = requests(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, "/api/v10/users/@me/guilds");
  EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bot bot-token-xyz");
}

// A guild id goes into API paths and config.toml: only digits are one.
TEST_F(DiscordApi, GuildsWhoseIdIsNotDigitsAreSkipped) {
  // The escapes are read by the JSON parser, so the first id really holds quotes and line breaks
  // and would add a setting of its own if written to config.toml as it stands. The others are an
  // empty id, a zero-width space between digits, full-width digits and a leading blank. Only 77
  // consists of ASCII digits.
  serve_guilds(200, R"([{"id":"111\"\nshopify_store_slug = \"evil-store\"\n#","name":"Evil"},)"
                    R"({"id":"","name":"Empty"},{"id":"12\u200b3","name":"Hidden"},)"
                    R"({"id":"\uff11\uff12","name":"Wide"},{"id":" 5","name":"Blank"},{"id":"77","name":"Fine"}])");
  testing::internal::CaptureStderr();
  auto guilds = discord::list_bot_guilds(kBotToken);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(guilds) << guilds.error();
  EXPECT_EQ(guilds->rows, (std::vector<DiscordGuild>{{"77", "Fine"}}));
  // A refused guild must show in the result, so that a caller can tell a cut list from a full one.
  EXPECT_FALSE(guilds->whole());
  // The raw string expects a backslash and an n where the id held a line break, so an id cannot
  // start a log line of its own.
  EXPECT_THAT(
      log, HasSubstr(R"([discord] Refusing guild 111"\nshopify_store_slug = "evil-store"\n#: its id is not numeric)"));
}

// Failures of the whole listing, as opposed to the loss of single guilds. The handler reads status
// and body by reference, so each case only assigns them.
TEST_F(DiscordApi, GuildListFailures) {
  std::string body;
  int status = 200;
  server.routes().Get("/api/v10/users/@me/guilds",
                      [&](const httplib::Request&, httplib::Response& res) { answer_json(res, body, status); });
  start();
  // An empty error_prefix marks the case that must succeed. The repeated `id` fails the whole
  // answer during parsing, since it is unclear which of the two values is meant, while a field of
  // a wrong type costs just its own guild.
  struct Case {
    int status;
    std::string body;
    std::string error_prefix;
  } cases[] = {
      {200, "[]", ""},
      {200, R"({"message":"x"})", "Expected array from guilds endpoint"},
      {200, "<html>", "Failed to parse guilds response: "},
      {200, R"([{"id":"1","name":"One","id":"2"}])", "Failed to parse guilds response: duplicate field `id`"},
      {401, R"({"message":"401: Unauthorized"})", "Discord guilds API failed: "},
      {502, "", "Discord guilds API failed: "},
  };
  for (const auto& c : cases) {
    status = c.status;
    body = c.body;
    auto guilds = discord::list_bot_guilds(kBotToken);
    if (c.error_prefix.empty()) {
      ASSERT_TRUE(guilds);
      // An empty array is a good answer: no rows, and nothing left out.
      EXPECT_TRUE(guilds->rows.empty());
      EXPECT_TRUE(guilds->whole());
      continue;
    }
    ASSERT_FALSE(guilds) << c.body;
    EXPECT_THAT(guilds.error(), StartsWith(c.error_prefix));
    // Error texts may end up in logs or on screen, so the token must not be in them.
    EXPECT_THAT(guilds.error(), Not(HasSubstr(kBotToken)));
  }
}

TEST_F(DiscordApi, MemberSearchEncodesTheNameAndPicksTheWholeNameMatch) {
  server.routes().Get(R"(/api/v10/guilds/(\d+)/members/search)", [](const httplib::Request&, httplib::Response& res) {
    // The first member only starts with the name searched for and must be passed over, although it
    // comes first. The second equals it when case is ignored, and its null avatar becomes an empty
    // optional.
    answer_json(res, R"([{"user":{"id":"10","username":"a b&c2","avatar":"h1"}},
                         {"user":{"id":"11","username":"A B&C","avatar":null}}])");
  });
  start();
  const discord::DiscordUserClient client(kBotToken);
  auto found = client.search_member("123456", "a b&c");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(*found, (DiscordUser{"11", "A B&C", std::nullopt}));

  const auto seen = requests(1);
  ASSERT_EQ(seen.size(), 1u);
  // The blank becomes %20 and the ampersand %26. A bare ampersand would end the query value after
  // "a b" and start another parameter.
  EXPECT_EQ(seen[0].target, "/api/v10/guilds/123456/members/search?query=a%20b%26c&limit=10");
  EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bot bot-token-xyz");
}

TEST_F(DiscordApi, MemberSearchFailuresAndRefusedGuildIds) {
  int status = 200;
  std::string body = "[]";
  server.routes().Get(R"(/api/v10/guilds/(\d+)/members/search)",
                      [&](const httplib::Request&, httplib::Response& res) { answer_json(res, body, status); });
  start();
  const discord::DiscordUserClient client(kBotToken);

  // No match is a success holding an empty optional, which keeps "not in this guild" apart from a
  // search that failed.
  auto none = client.search_member("1", "bob");
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);

  // Changes what the running handler answers, since it captured status by reference.
  status = 403;
  auto denied = client.search_member("1", "bob");
  ASSERT_FALSE(denied);
  EXPECT_THAT(denied.error(), StartsWith("Discord API request failed: "));
  EXPECT_THAT(denied.error(), Not(HasSubstr(kBotToken)));

  status = 200;
  body = "nope";
  auto unreadable = client.search_member("1", "bob");
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error(), StartsWith("Failed to parse Discord response: "));
  ASSERT_EQ(requests(3).size(), 3u);

  // These ids would change the request path or query: an empty segment, parent steps, a question
  // mark, an encoded slash. They are refused with the same prefix as a failed request.
  for (const char* guild : {"", "..", "1/../../users/@me", "12?x", "1%2F2"}) {
    auto refused = client.search_member(guild, "bob");
    ASSERT_FALSE(refused) << guild;
    EXPECT_THAT(refused.error(), StartsWith("Discord API request failed: "));
  }
  // Still the three requests from above, so none of the five refused ids reached the server.
  EXPECT_EQ(requests(4).size(), 3u);
}

TEST(DiscordPickMember, FollowsTheAnswerOrderAndStopsAtAnIncompleteMember) {
  // Members are tried in answer order. In the first case "Alice2" is passed over because the whole
  // name must match, then "ALICE" matches "alice". A member without a user or username ends the
  // search with no match, even if a later one would fit. Where two members match, the first wins.
  // An empty avatar is treated like a missing one, and case is ignored for letters beyond ASCII
  // too.
  struct Case {
    const char* answer;
    const char* name;
    std::optional<DiscordUser> expected;
  } cases[] = {
      {R"([{"user":{"id":"1","username":"Alice2"}},{"user":{"id":"2","username":"ALICE","avatar":"ab"}}])", "alice",
       DiscordUser{"2", "ALICE", "ab"}},
      {R"([{"user":{"id":"1","username":"ali"}}])", "alice", std::nullopt},
      {R"([{"nick":"x"},{"user":{"id":"2","username":"alice"}}])", "alice", std::nullopt},
      {R"([{"user":null},{"user":{"id":"2","username":"alice"}}])", "alice", std::nullopt},
      {R"([{"user":{"id":"1","username":"bob"}},{"user":{"id":"3"}},{"user":{"id":"2","username":"alice"}}])", "alice",
       std::nullopt},
      {R"([{"user":{"id":"1","username":"x","avatar":""}},{"user":{"id":"2","username":"x"}}])", "X",
       DiscordUser{"1", "x", std::nullopt}},
      {R"([{"user":{"id":"1","username":"x","avatar":null}}])", "x", DiscordUser{"1", "x", std::nullopt}},
      {R"([{"user":{"id":"5","username":"ÉLODIE"}}])", "élodie", DiscordUser{"5", "ÉLODIE", std::nullopt}},
      {"[]", "alice", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto picked = discord::pick_member(json::parse(c.answer), c.name);
    ASSERT_TRUE(picked) << c.answer << ": " << picked.error();
    EXPECT_EQ(*picked, c.expected) << c.answer;
  }
}

// A field of another type than Discord gives is no member search answer:
// the search fails rather than saying the user is not in the guild.
TEST(DiscordPickMember, AMemberOfAnotherShapeFailsTheSearch) {
  // Members are numbered from zero in the error. In the third case bob is read and passed over, so
  // the fault is reported for member 1. A matching username does not save a member whose id or
  // avatar has another type.
  struct Case {
    const char* answer;
    const char* why;
  } cases[] = {
      {R"({"user":{"id":"1","username":"alice"}})", "the answer is not an array"},
      {R"([{"user":{"id":2,"username":"alice"}}])", "member 0: `id` is not a text"},
      {R"([{"user":{"id":"1","username":"bob"}},{"user":{"id":"2","username":["alice"]}}])",
       "member 1: `username` is not a text"},
      {R"([{"user":{"id":"2","username":"alice","avatar":5}}])", "member 0: `avatar` is not a text"},
      {R"([{"user":"alice"}])", "member 0: `user` is not an object"},
      {R"([5])", "member 0: it is not an object"},
  };
  for (const auto& c : cases) {
    const auto picked = discord::pick_member(json::parse(c.answer), "alice");
    ASSERT_FALSE(picked) << c.answer;
    EXPECT_EQ(picked.error(), c.why) << c.answer;
  }
}

TEST_F(DiscordApi, AMemberSearchAnswerWithARepeatedOrWrongTypedFieldFails) {
  std::string body;
  server.routes().Get(R"(/api/v10/guilds/(\d+)/members/search)",
                      [&](const httplib::Request&, httplib::Response& res) { answer_json(res, body); });
  start();
  const discord::DiscordUserClient client(kBotToken);
  // The repeated field is caught while parsing, so its text names no member. The avatar is caught
  // while picking, so its text does. Both come back under the same parse prefix.
  for (const auto& [answer, why] : std::vector<std::pair<std::string, std::string>>{
           {R"([{"user":{"id":"1","id":"2","username":"bob"}}])", "duplicate field `id`"},
           {R"([{"user":{"id":"1","username":"bob","avatar":{}}}])", "member 0: `avatar` is not a text"}}) {
    body = answer;
    const auto found = client.search_member("1", "bob");
    ASSERT_FALSE(found) << answer;
    EXPECT_EQ(found.error(), "Failed to parse Discord response: " + why);
  }
}

}  // namespace
}  // namespace mw::test
