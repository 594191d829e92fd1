#include "app/handlers/settings_handlers.h"

#include <QTest>
#include <QTimer>

#include <signal.h>

#include <gmock/gmock.h>
#include <algorithm>
#include <filesystem>

#include "app/client/live_client.h"
#include "app/core/config.h"
#include "app/handlers/discord_token_handlers.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/session_fixture.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using testing::HasSubstr;

class SettingsHandlers : public test::RemoteTest {
 protected:
  void SetUp() override {
    window = test::create_window();
    ASSERT_TRUE(window);
    server.routes().Get("/merro-win/admin/api/2024-01/shop.json",
                        [](const httplib::Request& req, httplib::Response& res) {
                          const bool good = req.get_header_value("X-Shopify-Access-Token") == "shpat_good";
                          test::answer_json(res, good ? R"({"shop":{}})" : R"({"errors":"bad"})", good ? 200 : 401);
                        });
    start();
    session.window = window->as_weak();
    session.secrets = secrets;
  }

  void fill(std::string slug, std::string url, std::string token = "") {
    window->set_settings_store_slug(slug);
    window->set_settings_project_url(url);
    window->set_shopify_token_input(token);
  }
  // Clicks Save and waits for its remote checks to land.
  void save() {
    save_clicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_settings_saving(); }, 10000));
    if (session.connection.live()) sync_flags.push_back(session.connection.live()->sync_now_flag());
  }

  // Every client a save connected is stopped, and its sync thread, which
  // holds the client's refresh flag until it ends, has ended before the next
  // test: a sync thread left running would write into that test's log.
  void TearDown() override {
    if (connection.live) connection.live->stop();
    connection.live.reset();
    connection.client.reset();
    connection.sync_now.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::all_of(sync_flags, [](const auto& flag) { return flag.expired(); }); }, 10000))
        << "a sync thread is still running";
    test::RemoteTest::TearDown();
  }

  std::vector<std::weak_ptr<std::atomic<bool>>> sync_flags;

  test::TempEnv env;
  test::FakeGh gh{env};  // the live clients' sync never reaches the real gh
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<MainWindow> window;
  Session session{{}};
  test::ConnectionWiring connection{session};
  // One handler for the whole test, as the window holds it; gone before the
  // session, so a late answer finds it gone and changes nothing.
  std::function<void()> save_clicked = make_settings_save_clicked(session);
};

TEST_F(SettingsHandlers, OpeningFillsTheFieldsAndTheTokenFlag) {
  ASSERT_TRUE((AppConfig{.shopify_store_slug = "merro-win", .github_project_node_id = "PVT_9"}.save()));
  ASSERT_TRUE(secrets->set_secret(kShopifyTokenReference, "shpat_good"));
  window->set_shopify_token_input("typed");
  window->set_shopify_token_changing(true);
  window->set_settings_status("old error");
  make_settings_clicked(window->as_weak(), secrets)();
  EXPECT_EQ(window->get_settings_store_slug(), "merro-win");
  EXPECT_EQ(window->get_settings_project_url(), "PVT_9");  // no URL kept: the node id
  EXPECT_TRUE(window->get_shopify_token_configured());
  EXPECT_FALSE(window->get_shopify_token_changing());
  EXPECT_EQ(window->get_shopify_token_input(), "");
  EXPECT_EQ(window->get_settings_status(), "");
  EXPECT_TRUE(window->get_settings_modal_open());

  make_settings_cancel_clicked(window->as_weak())();
  EXPECT_FALSE(window->get_settings_modal_open());
  EXPECT_EQ(window->get_settings_store_slug(), "merro-win");
}

TEST_F(SettingsHandlers, ASaveStopsAtTheFirstProblem) {
  fill("", "PVT_1");
  save();
  EXPECT_EQ(window->get_settings_status(), "All fields are required");
  fill("merro-win", "https://example.com/projects/1");
  save();
  EXPECT_THAT(window->get_settings_status(), HasSubstr("project URL"));
  fill("merro-win", "PVT_1", "shpat_bad");
  save();
  EXPECT_EQ(window->get_settings_status(), "Invalid token — check your Shopify access token");
  EXPECT_FALSE(window->get_settings_saving());
  EXPECT_FALSE(secrets->get_secret(kShopifyTokenReference));
  EXPECT_FALSE(AppConfig::load());
  EXPECT_FALSE(session.connection.live());

  // A slug becomes a host name: anything but one DNS label is refused before
  // the project or the token is looked at.
  const std::size_t requests = server.requests().size();
  for (const char* slug : {" ", "merro win", "merro.win", "merro/win", "mÃ©rro"}) {
    fill(slug, "PVT_1", "shpat_good");
    save();
    EXPECT_EQ(window->get_settings_status(), "store slug must be a single DNS label (letters, digits and '-')") << slug;
  }
  EXPECT_EQ(server.requests().size(), requests);
  EXPECT_FALSE(AppConfig::load());
}

TEST_F(SettingsHandlers, ASaveStoresTheTokenWritesTheFileAndReconnectsWithOneSync) {
  ASSERT_TRUE((AppConfig{
      .shopify_store_slug = "old", .discord_bot_secret_ref = "wincred:discord/bot-token", .discord_guild_id = "31"}
                   .save()));
  fill("merro-win", "PVT_1", "shpat_good");
  save();
  EXPECT_EQ(window->get_settings_status(), "");
  EXPECT_EQ(secrets->get_secret(kShopifyTokenReference), "shpat_good");
  EXPECT_EQ(window->get_shopify_token_input(), "");  // stored: the window keeps no copy
  const AppConfig written{.shopify_store_slug = "merro-win",
                          .shopify_secret_ref = "wincred:shopify/token",
                          .github_project_node_id = "PVT_1",
                          .github_project_url = "PVT_1",
                          .discord_bot_secret_ref = "wincred:discord/bot-token",
                          .discord_guild_id = "31"};
  EXPECT_EQ(AppConfig::load(), written);
  EXPECT_FALSE(window->get_settings_modal_open());
  EXPECT_EQ(window->get_connection_status(), 1);
  EXPECT_EQ(window->get_toast_message(), "Settings saved. Connecting...");
  ASSERT_TRUE(session.connection.live());
  EXPECT_EQ(session.connection.client(), session.connection.live());
  EXPECT_EQ(session.connection.database(), session.connection.live()->database().get());
  EXPECT_EQ(session.connection.config(), written);
  const std::shared_ptr<LiveClient> first = session.connection.live();

  // With a token configured and not being changed, a typed text is ignored;
  // the new client replaces the first one, whose sync stops.
  window->set_shopify_token_configured(true);
  window->set_shopify_token_input("shpat_ignored");
  save();
  EXPECT_NE(session.connection.live(), first);
  EXPECT_TRUE(first->stopped());
  EXPECT_FALSE(session.connection.live()->stopped());
  // Everything the handlers read now comes from the new client.
  EXPECT_EQ(session.connection.client(), session.connection.live());
  EXPECT_EQ(session.connection.recipients(), session.connection.live()->project_recipient_entries());
  EXPECT_EQ(session.connection.sync_now(), session.connection.live()->sync_now_flag());
  EXPECT_EQ(session.connection.database(), session.connection.live()->database().get());
  EXPECT_EQ(secrets->get_secret(kShopifyTokenReference), "shpat_good");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 5000));
}

// gh takes two seconds to name the project: the window goes on handling
// events while the save waits, a second Save meanwhile asks nothing more, and
// the answer lands as the save. After a Cancel the late answer changes nothing.
TEST_F(SettingsHandlers, ASaveWaitingOnGhLeavesTheWindowFreeAndLandsWithTheAnswer) {
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = R"({"data":{"organization":{"projectV2":{"id":"PVT_7"}}}})",
         .contains = {"login=acme"},
         .delay_ms = 2000});
  const auto project_reads = [&] {
    std::vector<test::GhCall> reads;
    for (auto& call : gh.calls())
      if (std::ranges::find(call.args, "login=acme") != call.args.end()) reads.push_back(std::move(call));
    return reads;
  };
  fill("merro-win", "https://github.com/orgs/acme/projects/7");
  save_clicked();
  EXPECT_TRUE(window->get_settings_saving());
  bool handled = false;
  QTimer::singleShot(0, window.get(), [&] { handled = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 1000));
  save_clicked();
  EXPECT_FALSE(AppConfig::load());
  EXPECT_TRUE(window->get_settings_saving());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_settings_saving(); }, 10000));
  ASSERT_TRUE(session.connection.live());
  sync_flags.push_back(session.connection.live()->sync_now_flag());
  EXPECT_EQ(AppConfig::load()->github_project_node_id, "PVT_7");
  EXPECT_EQ(window->get_toast_message(), "Settings saved. Connecting...");
  EXPECT_FALSE(window->get_settings_modal_open());
  EXPECT_EQ(project_reads().size(), 1u);

  const std::shared_ptr<LiveClient> connected = session.connection.live();
  window->set_settings_modal_open(true);
  fill("merro-win", "https://github.com/orgs/acme/projects/8");
  save_clicked();
  ASSERT_TRUE(QTest::qWaitFor([&] { return project_reads().size() == 2; }, 5000));
  make_settings_cancel_clicked(window->as_weak())();
  const long pid = project_reads().back().pid;
  ASSERT_TRUE(QTest::qWaitFor([&] { return ::kill(static_cast<pid_t>(pid), 0) != 0; }, 10000));
  QTest::qWait(300);  // the answer's landing
  EXPECT_EQ(AppConfig::load()->github_project_url, "https://github.com/orgs/acme/projects/7");
  EXPECT_FALSE(window->get_settings_modal_open());
  EXPECT_FALSE(window->get_settings_saving());
  EXPECT_EQ(session.connection.live(), connected);
}

// A Discord token saved before the file existed is recorded by the first
// save and shown as configured; without one in the keyring no reference is
// written.
TEST_F(SettingsHandlers, TheFirstSaveRecordsADiscordTokenAlreadyInTheKeyring) {
  fill("merro-win", "PVT_1");
  save();
  EXPECT_EQ(AppConfig::load()->discord_bot_secret_ref, std::nullopt);
  EXPECT_FALSE(window->get_discord_token_configured());
  ASSERT_TRUE(secrets->set_secret(kDiscordTokenReference, "bot-1"));
  ASSERT_TRUE(std::filesystem::remove(*config_path()));
  window->set_settings_modal_open(true);
  save();
  EXPECT_EQ(AppConfig::load()->discord_bot_secret_ref, "wincred:discord/bot-token");
  EXPECT_EQ(AppConfig::load()->discord_guild_id, std::nullopt);
  // The window's flag follows the settings the client was connected with.
  EXPECT_TRUE(window->get_discord_token_configured());
}

TEST_F(SettingsHandlers, ATokenTheKeyringCannotDeleteStaysConfiguredWithAWarning) {
  ASSERT_TRUE((AppConfig{.shopify_store_slug = "merro-win", .github_project_node_id = "PVT_1"}.save()));
  ASSERT_TRUE(secrets->set_secret(kShopifyTokenReference, "shpat_good"));
  window->set_shopify_token_configured(true);
  secrets->set_unavailable("locked");
  make_shopify_token_clear(session)();
  EXPECT_TRUE(window->get_shopify_token_configured());
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_EQ(window->get_toast_message(), "Failed to clear Shopify token: failed to delete credential: locked");
  EXPECT_FALSE(session.connection.live());  // nothing to reconnect for

  // A token that is already gone counts as cleared (without a configuration,
  // so no client starts).
  secrets->set_unavailable(std::nullopt);
  ASSERT_TRUE(secrets->delete_secret(kShopifyTokenReference));
  ASSERT_TRUE(std::filesystem::remove(*config_path()));
  window->set_toast_visible(false);
  make_shopify_token_clear(session)();
  EXPECT_FALSE(window->get_shopify_token_configured());
  EXPECT_FALSE(window->get_toast_visible());
}

TEST_F(SettingsHandlers, ClearingTheTokenWithoutAConfigurationOnlyForgetsIt) {
  ASSERT_TRUE(secrets->set_secret(kShopifyTokenReference, "shpat_good"));
  window->set_shopify_token_configured(true);
  window->set_shopify_token_changing(true);
  window->set_shopify_token_input("x");
  make_shopify_token_clear(session)();
  EXPECT_FALSE(secrets->get_secret(kShopifyTokenReference));
  EXPECT_FALSE(window->get_shopify_token_configured());
  EXPECT_FALSE(window->get_shopify_token_changing());
  EXPECT_EQ(window->get_shopify_token_input(), "");
  EXPECT_FALSE(session.connection.live());
  EXPECT_EQ(window->get_connection_status(), 0);
}

}  // namespace
}  // namespace mw
