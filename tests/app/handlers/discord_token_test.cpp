/*
 * Checks how a Discord bot token is saved and cleared, using a real window, an in-memory secret
 * store, a saved configuration and a local HTTP server that answers the guild request. A save
 * takes the text from the window's field to the secret store; if a configuration exists, it then
 * records a reference to the secret and, when no guild is chosen yet, the first guild the server
 * lists. The token itself goes to the store and the configuration gets the reference, so the tests
 * read both, along with the window's flag, field and toast.
 */
#include "app/handlers/discord_token_handlers.h"

#include <gtest/gtest.h>

#include "app/core/config.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/window_test_app.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

class DiscordTokenHandlers : public test::RemoteTest {
 protected:
  void SetUp() override {
    window = test::create_window();
    ASSERT_TRUE(window);
    // Set up before start() so the route is there for the first request. Three guilds make the
    // handler choose and log its choice.
    server.routes().Get("/api/v10/users/@me/guilds", [](const httplib::Request&, httplib::Response& res) {
      test::answer_json(res, R"([{"id":"31","name":"A"},{"id":"32","name":"B"},{"id":"33","name":"C"}])");
    });
    start();
  }

  // Runs one save and returns what it wrote to stderr before the handler returned, so an empty
  // result means nothing was logged.
  std::string save(const std::string& typed) {
    window->set_discord_token_input(typed);
    testing::internal::CaptureStderr();
    make_discord_token_save(window->as_weak(), secrets)();
    return testing::internal::GetCapturedStderr();
  }

  test::TempEnv env;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<MainWindow> window;
  // Has no Discord fields, so any found after a save were written by the handler. The store slug
  // shows that the other settings survive.
  const AppConfig base{.shopify_store_slug = "merro-win", .shopify_secret_ref = "wincred:shopify/token"};
};

TEST_F(DiscordTokenHandlers, SavingRecordsTheReferenceAndTakesTheFirstOfSeveralGuilds) {
  ASSERT_TRUE(base.save());
  EXPECT_EQ(save("bot-1"), "[discord] Bot is in 3 guilds, using first: A (31)\n");
  EXPECT_EQ(secrets->get_secret(kDiscordTokenReference), "bot-1");
  EXPECT_TRUE(window->get_discord_token_configured());
  EXPECT_EQ(window->get_discord_token_input(), "");
  const AppConfig saved = *AppConfig::load();
  EXPECT_EQ(saved.discord_bot_secret_ref, "wincred:discord/bot-token");
  EXPECT_EQ(saved.discord_guild_id, "31");
  EXPECT_EQ(saved.shopify_store_slug, "merro-win");

  // A guild already chosen stays, whichever bot the new token belongs to.
  EXPECT_EQ(save("bot-2"), "");
  // Still the one request of the first save: with a guild on file, the second save does not ask
  // for the list.
  EXPECT_EQ(requests(1).size(), 1u);
  EXPECT_EQ(AppConfig::load()->discord_guild_id, "31");
  EXPECT_EQ(secrets->get_secret(kDiscordTokenReference), "bot-2");

  // Clearing forgets the token and its reference, keeping the guild.
  window->set_discord_token_input("typed");
  make_discord_token_clear(window->as_weak(), secrets)();
  EXPECT_FALSE(secrets->get_secret(kDiscordTokenReference));
  EXPECT_FALSE(window->get_discord_token_configured());
  // Clearing leaves text in the field alone, whereas a successful save empties it.
  EXPECT_EQ(window->get_discord_token_input(), "typed");
  EXPECT_EQ(AppConfig::load()->discord_bot_secret_ref, std::nullopt);
  EXPECT_EQ(AppConfig::load()->discord_guild_id, "31");
}

TEST_F(DiscordTokenHandlers, WithoutAConfigurationTheTokenIsStoredButNotReferenced) {
  EXPECT_EQ(save(""), "");  // an empty field does nothing at all
  EXPECT_FALSE(secrets->get_secret(kDiscordTokenReference));
  EXPECT_FALSE(window->get_discord_token_configured());

  EXPECT_EQ(save("bot-1"), "");
  EXPECT_EQ(secrets->get_secret(kDiscordTokenReference), "bot-1");
  EXPECT_TRUE(window->get_discord_token_configured());
  // The save must not create a configuration, and without one there is no place for a guild, so
  // the server is not asked either.
  EXPECT_FALSE(AppConfig::load());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DiscordTokenHandlers, AStoreFailureShowsAWarningThatStays) {
  ASSERT_TRUE(base.save());
  secrets->set_unavailable("locked");
  save("bot-1");
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_TRUE(window->get_toast_message().starts_with("Failed to store Discord token: "));
  // The warning is shown on screen and must not repeat the token.
  EXPECT_EQ(window->get_toast_message().find("bot-1"), std::string::npos);
  EXPECT_FALSE(window->get_discord_token_configured());
  // The typed token stays in the field, so the user can try again without entering it anew.
  EXPECT_EQ(window->get_discord_token_input(), "bot-1");
  // The configuration must not point to a secret that was never stored.
  EXPECT_EQ(AppConfig::load(), base);
}

// A token the keyring cannot delete is still there: the flag and the file's
// reference stay, and a warning says why.
TEST_F(DiscordTokenHandlers, AClearTheKeyringRefusesKeepsTheTokenReferenced) {
  AppConfig referenced = base;
  referenced.discord_bot_secret_ref = "wincred:discord/bot-token";
  ASSERT_TRUE(referenced.save());
  // The secret has to go in before the store is made unavailable, since a locked store refuses
  // writes as well.
  ASSERT_TRUE(secrets->set_secret(kDiscordTokenReference, "bot-1"));
  window->set_discord_token_configured(true);
  secrets->set_unavailable("locked");
  make_discord_token_clear(window->as_weak(), secrets)();
  EXPECT_TRUE(window->get_discord_token_configured());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_EQ(window->get_toast_message(), "Failed to clear Discord token: failed to delete credential: locked");
  // Dropping the reference here would leave a token in the keyring that the configuration no
  // longer knows of.
  EXPECT_EQ(AppConfig::load(), referenced);
}

}  // namespace
}  // namespace mw
