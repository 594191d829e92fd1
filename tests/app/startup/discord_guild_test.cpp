/*
 * Tests the guild lookup at start-up against a mock server, and the landing of its result in a
 * session. The lookup reads the bot token from the secret store, asks for the bot's guilds, and
 * returns the configuration with the first one filled in and saved, or unchanged with a line in
 * the log. The landing compares the generation the guild was found for with the session's own
 * before it touches either copy of the settings.
 */
#include "app/startup/discord_guild.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/session/session.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/session_fixture.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

class DiscordGuild : public test::RemoteTest {
 protected:
  // The bot's guild list answers `status` with `body` (until changed).
  void serve(int status, std::string body) {
    // Kept in members because the route's handler reads them at each request, so a test can change
    // the answer without registering the route again.
    answer_status = status;
    answer_body = std::move(body);
    server.routes().Get("/api/v10/users/@me/guilds", [this](const httplib::Request&, httplib::Response& res) {
      test::answer_json(res, answer_body, answer_status);
    });
    start();
    // The name must match the reference in with_bot, or the lookup finds no token and sends
    // nothing.
    ASSERT_TRUE(secrets.set_secret("wincred:discord/bot-token", "bot-token"));
  }

  // Runs one lookup and replaces `log` with what that run alone wrote to standard error.
  AppConfig detect(AppConfig config) {
    testing::internal::CaptureStderr();
    config = detect_discord_guild(std::move(config), secrets);
    log = testing::internal::GetCapturedStderr();
    return config;
  }

  static AppConfig with_bot(std::optional<std::string> guild = std::nullopt) {
    return AppConfig{.shopify_store_slug = "merro-win",
                     .discord_bot_secret_ref = "wincred:discord/bot-token",
                     .discord_guild_id = std::move(guild)};
  }

  test::TempEnv env;
  MemorySecretStore secrets;
  std::string log;
  int answer_status = 200;
  std::string answer_body;
};

TEST_F(DiscordGuild, TheFirstGuildListedIsTakenAndSaved) {
  serve(200, R"([{"id":"111","name":"Alpha"},{"id":"222","name":"Beta"}])");
  const AppConfig config = detect(with_bot());
  EXPECT_EQ(config.discord_guild_id, "111");
  EXPECT_EQ(log, "[discord] Auto-detected guild: Alpha (111)\n");
  // Compares the whole configuration, so the settings given before the lookup must be saved along
  // with the guild.
  EXPECT_EQ(AppConfig::load(), config);
  const auto sent = requests(1);
  ASSERT_EQ(sent.size(), 1u);
  const auto auth = sent[0].headers.find("Authorization");
  ASSERT_NE(auth, sent[0].headers.end());
  EXPECT_EQ(auth->second, "Bot bot-token");
}

// A list that left a guild out, or may hold more than it shows, cannot say
// which guild is the bot's first: none is taken, rather than the next one.
TEST_F(DiscordGuild, NoGuildIsTakenFromAListNotReadWhole) {
  // Builds 200 well-formed entries, with a comma before each but the first: i = 2 adds
  // ,{"id":"2","name":"G2"}. Only the length of this list keeps its first guild from being taken.
  std::string full = "[";
  for (int i = 1; i <= 200; ++i) full += fmt::format(R"({}{{"id":"{}","name":"G{}"}})", i > 1 ? "," : "", i, i);
  full += "]";
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"the first refused", R"([{"id":1,"name":"Alpha"},{"id":"222","name":"Beta"}])"},
      {"the first without its name", R"([{"id":"111"},{"id":"222","name":"Beta"}])"},
      {"as many as one answer holds", full},
  };
  serve(200, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answer_body = c.body;
    EXPECT_EQ(detect(with_bot()), with_bot());
    EXPECT_NE(log.find("[discord] Guild auto-detect failed: the bot's guilds were not read whole: "), std::string::npos)
        << log;
    EXPECT_FALSE(AppConfig::load());
  }
}

TEST_F(DiscordGuild, NothingIsAskedWithoutABotOrWithAGuild) {
  // The server has a guild to offer, so a lookup made by mistake would show in the result as well
  // as in the request list.
  serve(200, R"([{"id":"111","name":"Alpha"}])");
  const AppConfig no_bot{.shopify_store_slug = "merro-win"};
  EXPECT_EQ(detect(no_bot), no_bot);
  EXPECT_EQ(detect(with_bot("999")), with_bot("999"));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(AppConfig::load());  // nothing saved
}

TEST_F(DiscordGuild, FailuresLeaveTheConfigurationAsItWas) {
  struct Case {
    int status;
    std::string body;
    std::string log_prefix;
  };
  const Case cases[] = {
      {200, "[]", "[discord] Bot is not in any guilds\n"},
      {401, R"({"message":"401: Unauthorized"})", "[discord] Guild auto-detect failed: "},
  };
  serve(200, "");
  // Both an empty list and a refused request must leave the configuration equal to the one passed
  // in; only the log line tells them apart.
  for (const Case& c : cases) {
    // Set between requests, while the server waits.
    answer_status = c.status;
    answer_body = c.body;
    EXPECT_EQ(detect(with_bot()), with_bot()) << c.status;
    EXPECT_TRUE(log.starts_with(c.log_prefix)) << log;
    EXPECT_EQ(log.find("bot-token"), std::string::npos);
  }
  // A token that cannot be read: silently unchanged.
  ASSERT_TRUE(secrets.delete_secret("wincred:discord/bot-token"));
  // The server would still answer 401 here, which logs a failure, so the empty log shows that the
  // run ended before that point.
  EXPECT_EQ(detect(with_bot()), with_bot());
  EXPECT_EQ(log, "");
  EXPECT_FALSE(AppConfig::load());
}

// A guild found lands in the settings and the workers' copy of them, only
// while the client it was found for is the session's.
TEST(DiscordGuildLanding, OnlyTheClientItWasFoundForTakesIt) {
  // The session is at generation 2: a guild found for 2 is taken, while one found for 1 belongs to
  // an earlier client and is dropped.
  for (const std::uint64_t found_for : {2u, 1u}) {
    SCOPED_TRACE(found_for);
    Session session{WeakWindow{}};
    test::ConnectionWiring connection{session};
    connection.generation = 2;
    connection.config = AppConfig{.shopify_store_slug = "s"};
    // The workers get their own copy of the settings here, before the guild lands, so the landing
    // has to update both copies.
    connection.use_store(nullptr, *connection.config);
    adopt_discord_guild(session, found_for, "77");
    const std::optional<std::string> expected = found_for == 2 ? std::optional<std::string>("77") : std::nullopt;
    EXPECT_EQ(session.connection.config()->discord_guild_id, expected);
    EXPECT_EQ(session.connection.worker()->config->discord_guild_id, expected);
    // The workers' other settings must survive the landing in both cases.
    EXPECT_EQ(session.connection.worker()->config->shopify_store_slug, "s");
  }
}

}  // namespace
}  // namespace mw
