// Start-up of the real program, end to end: with a config.toml, a keyring
// holding the store and bot tokens, the fake gh and one mock server for the
// store and Discord, the program fills its board from the database, syncs,
// and shows the result through the debug bridge; without a configuration it
// runs offline. Runs inside with-keyring.sh (a private keyring session).
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/core/config.h"
#include "service/db/repository.h"
#include "service/security/keyring_secret_store.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

bool under_keyring_session() { return std::getenv("MW_KEYRING_SESSION") != nullptr; }

// The "[timing] …" labels of the program's standard error, in order.
std::vector<std::string> timing_labels(const std::string& log) {
  std::vector<std::string> labels;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("[timing] ")) continue;
    labels.push_back(line.substr(9, line.rfind(": ") - 9));
  }
  return labels;
}

class StartupE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!under_keyring_session()) GTEST_SKIP() << "runs under with-keyring.sh";
  }

  // Serves the guild list, one tagged order for Ann and her fulfilment.
  void serve_remote() {
    server_.routes().Get("/api/v10/users/@me/guilds", [](const httplib::Request&, httplib::Response& res) {
      test::answer_json(res, R"([{"id":"111","name":"Alpha"},{"id":"222","name":"Beta"}])");
    });
    server_.routes().Post("/merro-win/admin/api/2026-01/graphql.json", [](const httplib::Request& req,
                                                                          httplib::Response& res) {
      if (req.body.find("orders(") == std::string::npos) return test::answer_json(res, R"({"data":{}})");
      const json order = {
          {"legacyResourceId", "5001"},
          {"name", "#5001"},
          {"customer",
           {{"legacyResourceId", "101"}, {"firstName", "Ann"}, {"lastName", "A"}, {"email", "ann@example.com"}}}};
      test::answer_json(
          res, json{{"data", {{"orders", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", json::array({order})}}}}}}
                   .dump());
    });
    server_.routes().Get(R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)",
                         [](const httplib::Request&, httplib::Response& res) {
                           test::answer_json(res, R"({"fulfillments":[{"status":"success",)"
                                                  R"("shipment_status":"in_transit","line_items":[]}]})");
                         });
    server_.start();
    env_.set("MW_TEST_SERVICES", server_.base_url());
    env_.set("MW_TEST_CA_BUNDLE", server_.ca_file().string());
  }

  // The project: Ann (linked to store customer 101) and Bea, and the
  // "Purpose" field with two options. With `bea_joins_later` the first read
  // of the items finds Ann alone.
  void serve_project(bool bea_joins_later = false) {
    const json ann = {{"id", "I1"},
                      {"fieldValues",
                       {{"nodes", json::array({{{"field", {{"name", "Title"}}}, {"text", "Ann"}},
                                               {{"field", {{"name", "Shopify Profile URL"}}},
                                                {"text", "https://admin.shopify.com/store/merro-win/customers/101"}},
                                               {{"field", {{"name", "discord_user_id"}}}, {"text", "4242"}}})}}}};
    const json bea = {{"id", "I2"},
                      {"fieldValues", {{"nodes", json::array({{{"field", {{"name", "Title"}}}, {"text", "Bea"}}})}}}};
    const auto items = [](const json& rows) {
      return json{
          {"data",
           {{"node", {{"items", {{"pageInfo", {{"hasNextPage", false}, {"endCursor", nullptr}}}, {"nodes", rows}}}}}}}}
          .dump();
    };
    gh_.on({.args_prefix = {"api", "graphql"},
            .stdout_text =
                json{{"data",
                      {{"node",
                        {{"fields",
                          {{"nodes",
                            json::array({{{"id", "F1"},
                                          {"name", "Purpose"},
                                          {"options",
                                           json::array({{{"id", "o1"}, {"name", "Research"}, {"color", "BLUE"}},
                                                        {{"id", "o2"}, {"name", "Demo"}, {"color", "RED"}}})}}})}}}}}}}}
                    .dump(),
            .contains = {"projectId=PVT_1"}});
    // The first cycle writes its cards only after start-up has read the
    // stored ones, so the first board holds exactly those.
    if (bea_joins_later)
      gh_.on({.args_prefix = {"api", "graphql"},
              .stdout_text = items(json::array({ann})),
              .contains = {"project=PVT_1"},
              .delay_ms = 3000,
              .times = 1});
    gh_.on({.args_prefix = {"api", "graphql"},
            .stdout_text = items(json::array({ann, bea})),
            .contains = {"project=PVT_1"},
            .delay_ms = 3000});
    gh_.ok({"api", "user"}, "tester\n");
  }

  void store_tokens() {
    const KeyringSecretStore keyring;
    ASSERT_TRUE(keyring.set_secret("wincred:shopify/token", "shpat_e2e"));
    ASSERT_TRUE(keyring.set_secret("wincred:discord/bot-token", "bot_e2e"));
  }

  // The settings of a configured start (store, project and bot token), and a
  // card from an earlier run in the store: the first board shows it before
  // any sync.
  void configure_with_stored_card() {
    const AppConfig config{.shopify_store_slug = "merro-win",
                           .shopify_secret_ref = "wincred:shopify/token",
                           .github_project_node_id = "PVT_1",
                           .discord_bot_secret_ref = "wincred:discord/bot-token"};
    ASSERT_TRUE(config.save());
    auto db = SqliteRepository::open(env_.config_home() / "Merrowin" / "merrowin.db");
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->upsert_recipient(Recipient{.recipient_id = "Cid"}));
    ASSERT_TRUE((*db)->upsert_card(
        Card{.card_id = "Cid", .recipient_id = "Cid", .recipient_name = "Cid", .shipment_status = "Delivered"}));
  }

  bool raise(const std::string& body) {
    auto res = program_.client().Post("/api/ui/callback", body, "application/json");
    return res && res->status == 200;
  }

  // The fake gh's reads of the project's items so far: one per sync cycle.
  int project_item_reads() const {
    int reads = 0;
    for (const test::GhCall& call : gh_.calls())
      reads += std::ranges::count(call.input_fields, std::string("project=PVT_1"));
    return reads;
  }

  json get(const std::string& path) {
    auto res = program_.client().Get(path);
    return res && res->status == 200 ? json::parse(res->body) : json();
  }

  // Polls the window summary until `done` holds (or 20 s pass).
  json wait_for_window(const std::function<bool(const json&)>& done) {
    json window;
    for (int i = 0; i < 200; ++i) {
      window = get("/api/app/window");
      if (!window.is_null() && done(window)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return window;
  }

  test::TempEnv env_;
  test::FakeGh gh_{env_};
  test::MockHttpsServer server_;
  test::ProgramRunner program_{env_, MW_TEST_PROGRAM_PATH};
};

TEST_F(StartupE2eTest, AConfiguredStartFillsTheBoardSyncsAndShowsTheResult) {
  serve_remote();
  serve_project();
  store_tokens();
  configure_with_stored_card();

  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  // The stored cards load on a worker while the window already answers.
  ASSERT_TRUE(program_.wait_for_log("[timing] view_model_to_card_data")) << program_.stderr_text();
  ASSERT_TRUE(program_.wait_for_log("[timing] Purpose options fetch")) << program_.stderr_text();
  ASSERT_TRUE(program_.wait_for_log("[discord] Auto-detected guild")) << program_.stderr_text();
  const std::string startup_log = program_.stderr_text();
  // The steps on the UI thread come in order; the reads on workers write
  // their lines when they land.
  const std::vector<std::string> labels = timing_labels(startup_log);
  ASSERT_EQ(labels.size(), 6u) << startup_log;
  EXPECT_EQ(std::vector(labels.begin(), labels.begin() + 3),
            (std::vector<std::string>{"window create", "config load + discord guild", "LiveClient::new"}));
  EXPECT_THAT(std::vector(labels.begin() + 3, labels.end()),
              testing::UnorderedElementsAre("Purpose options fetch", "fetch_card_snapshots",
                                            "view_model_to_card_data (1cards)"));
  EXPECT_LT(std::ranges::find(labels, "fetch_card_snapshots"),
            std::ranges::find(labels, "view_model_to_card_data (1cards)"));

  // The first guild became the configuration's guild, and was saved.
  EXPECT_THAT(startup_log, HasSubstr("[discord] Auto-detected guild: Alpha (111)\n"));
  // The worker saves the guild just after it logs it.
  std::optional<std::string> saved_guild;
  for (int i = 0; i < 100 && saved_guild != "111"; ++i) {
    if (auto config = AppConfig::load()) saved_guild = config->discord_guild_id;
    if (saved_guild != "111") std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(saved_guild, "111");
  // The bridge's summary is the start-up configuration with the guild found.
  json summary;
  for (int i = 0; i < 100 && summary["discord_guild_id"] != "111"; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    summary = get("/api/app/config");
  }
  EXPECT_EQ(summary["configured"], true);
  EXPECT_EQ(summary["discord_guild_id"], "111");

  // After the first cycle: Ann's card from her store order and Cid's from the
  // database (Bea has no order, so no card); the store token is there
  // (status 2).
  const json window = wait_for_window([](const json& w) { return w["connection_status"] == 2; });
  EXPECT_EQ(window["connection_status"], 2) << program_.stderr_text();
  EXPECT_EQ(window["settings_modal_open"], false);
  std::vector<std::string> names;
  for (const json& card : get("/api/ui/cards")) names.push_back(card["recipient_name"]);
  EXPECT_THAT(names, testing::UnorderedElementsAre("Ann", "Cid")) << program_.stderr_text();
  EXPECT_EQ(window["card_count"], 2);

  // The "Purpose" field was read once, from the configured project.
  int purpose_reads = 0;
  for (const test::GhCall& call : gh_.calls())
    purpose_reads += std::ranges::count(call.input_fields, std::string("projectId=PVT_1"));
  EXPECT_EQ(purpose_reads, 1);
  // The store token and bot token were never written to the log.
  EXPECT_THAT(program_.stderr_text(), Not(HasSubstr("shpat_e2e")));
  EXPECT_THAT(program_.stderr_text(), Not(HasSubstr("bot_e2e")));
  EXPECT_EQ(program_.stop(), 0);
}

TEST_F(StartupE2eTest, AConfiguredStartWithoutProjectOrGuildLookupsAsksNeitherGhNorDiscord) {
  serve_remote();
  gh_.ok({"api", "user"}, "tester\n");
  store_tokens();
  const AppConfig config{.shopify_store_slug = "merro-win",
                         .shopify_secret_ref = "wincred:shopify/token",
                         .discord_bot_secret_ref = "wincred:discord/bot-token",
                         .discord_guild_id = "999"};
  ASSERT_TRUE(config.save());

  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  ASSERT_TRUE(program_.wait_for_log("[timing] view_model_to_card_data")) << program_.stderr_text();
  ASSERT_TRUE(program_.wait_for_log("[timing] Purpose options fetch: ")) << program_.stderr_text();
  EXPECT_THAT(program_.stderr_text(), HasSubstr("[timing] view_model_to_card_data (0cards): "));
  for (const test::GhCall& call : gh_.calls()) {
    for (const std::string& field : call.input_fields) EXPECT_THAT(field, Not(testing::StartsWith("projectId=")));
    for (const std::string& arg : call.args) EXPECT_THAT(arg, Not(HasSubstr("Purpose")));
  }
  for (const auto& request : server_.requests()) EXPECT_THAT(request.path, Not(HasSubstr("guilds")));
  EXPECT_EQ(AppConfig::load()->discord_guild_id, "999");
  // The bot token is readable, so the window knows one is configured.
  EXPECT_EQ(get("/api/ui/property/discord-token-configured"), true);
  EXPECT_EQ(get("/api/app/window")["connection_status"].get<int>() >= 1, true);
  EXPECT_EQ(program_.stop(), 0);
}

TEST_F(StartupE2eTest, AnUnconfiguredStartRunsOfflineWithTheSettingsDialogOpen) {
  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  EXPECT_EQ(timing_labels(program_.stderr_text()),
            (std::vector<std::string>{"window create", "config load + discord guild"}));
  const json window = get("/api/app/window");
  EXPECT_EQ(window["connection_status"], 0);
  EXPECT_EQ(window["settings_modal_open"], true);
  EXPECT_EQ(window["card_count"], 0);
  EXPECT_TRUE(gh_.calls().empty());

  // The board's handlers are installed: showing archived cards takes effect.
  auto raised = program_.client().Post("/api/ui/callback", R"({"name":"toggle-show-archived"})", "application/json");
  ASSERT_TRUE(raised && raised->status == 200);
  EXPECT_EQ(get("/api/ui/property/current-show-archived"), true);
  EXPECT_EQ(program_.stop(), 0);
}

// A config.toml with a key given twice starts unconfigured, as before, but
// says that the file could not be read, and why (in the log and the
// bridge's answer; the settings dialog's status says it too), and leaves the
// file as it was.
TEST_F(StartupE2eTest, AConfigFileThatDoesNotReadIsNamedWithWhyAndKept) {
  const std::string text = "shopify_store_slug = \"a\"\nshopify_store_slug = \"b\"\ngithub_project_node_id = \"p\"\n";
  test::write_text(*config_path(), text);
  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  const json window = get("/api/app/window");
  EXPECT_EQ(window["settings_modal_open"], true);
  const std::string reason = get("/api/app/config")["reason"].get<std::string>();
  EXPECT_THAT(reason, testing::StartsWith("Could not read the config file at $XDG_CONFIG_HOME/Merrowin/config.toml: "
                                          "not valid TOML: "));
  EXPECT_EQ(program_.stop(), 0);
  EXPECT_THAT(program_.stderr_text(), HasSubstr("[config] Could not read " + config_path()->string() + ": "));
  EXPECT_EQ(test::read_text(*config_path()), text);
}

TEST_F(StartupE2eTest, TheFirstConfigurationReplacesTheOfflineClientEverywhere) {
  serve_remote();
  serve_project(/*bea_joins_later=*/true);
  store_tokens();
  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  ASSERT_EQ(get("/api/app/window")["settings_modal_open"], true);
  EXPECT_EQ(get("/api/ui/property/discord-token-configured"), false);

  // The dialog is filled from the settings file (written meanwhile, as the
  // user would type the store and project) and saved.
  ASSERT_TRUE((AppConfig{.shopify_store_slug = "merro-win", .github_project_node_id = "PVT_1"}.save()));
  ASSERT_TRUE(raise(R"({"name":"settings-clicked"})"));
  ASSERT_TRUE(raise(R"({"name":"settings-save-clicked"})"));
  json window = wait_for_window([](const json& w) { return w["connection_status"] == 2 && w["card_count"] == 1; });
  ASSERT_EQ(window["connection_status"], 2) << program_.stderr_text();
  EXPECT_EQ(window["settings_modal_open"], false);
  EXPECT_EQ(get("/api/ui/cards")[0]["recipient_name"], "Ann");
  // The saved settings name the bot token the keyring holds.
  EXPECT_EQ(get("/api/ui/property/discord-token-configured"), true);
  // The caches fill from what the first sync stored, without a restart: Ann's
  // avatar is looked for on the avatar branch.
  const auto avatar_reads = [&] {
    int reads = 0;
    for (const test::GhCall& call : gh_.calls())
      reads += std::ranges::count_if(call.args, [](const std::string& arg) { return arg.contains("avatars/4242"); });
    return reads;
  };
  for (int i = 0; i < 100 && avatar_reads() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(avatar_reads(), 1) << program_.stderr_text();

  // The picker opens over the new client's board with its recipients as
  // the first cycle left them: none, Ann is linked to a store customer.
  ASSERT_TRUE(raise(R"({"name":"pick-recipient-clicked","args":[0]})"));
  EXPECT_EQ(get("/api/ui/property/show-recipient-picker"), true);

  // Refresh-all asks the new client for a cycle at once; it finds Bea.
  const auto results = [&] {
    const std::string log = program_.stderr_text();
    int n = 0;
    for (std::size_t at = log.find("[on_sync_complete]"); at != std::string::npos;
         at = log.find("[on_sync_complete]", at + 1))
      ++n;
    return n;
  };
  const int results_before = results();
  const int reads = project_item_reads();
  ASSERT_TRUE(raise(R"({"name":"refresh-all-clicked"})"));
  bool cycled = false;
  for (int i = 0; i < 200 && !cycled; ++i) {
    cycled = project_item_reads() > reads;
    if (!cycled) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(cycled) << program_.stderr_text();

  // That cycle's result, so no later result lands on the card while the
  // picker is used below.
  for (int i = 0; i < 200 && results() == results_before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GT(results(), results_before) << program_.stderr_text();

  // The open picker lists the recipients that landed after it opened: a
  // click on its first row at once, as a user's would come right after they
  // show, gives the card to Bea.
  EXPECT_EQ(get("/api/ui/property/show-recipient-picker"), true);
  auto clicked = program_.client().Post("/api/ui/click", R"({"x":600,"y":250})", "application/json");
  ASSERT_TRUE(clicked && clicked->status == 200);
  json picker_open = true;
  for (int i = 0; i < 50 && picker_open == true; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    picker_open = get("/api/ui/property/show-recipient-picker");
  }
  EXPECT_EQ(picker_open, false);
  EXPECT_EQ(get("/api/ui/cards")[0]["recipient_name"], "Bea") << program_.stderr_text();
  EXPECT_EQ(program_.stop(), 0);
}

// Running and not a zombie waiting to be reaped.
bool process_alive(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto state = line.rfind(") ");
  return state != std::string::npos && line[state + 2] != 'Z';
}

// A network that takes connections and never answers: every gh call hangs.
// The stored board shows and the bridge answers all the same, and a quit
// ends the program and every gh it started.
TEST_F(StartupE2eTest, WithEveryGhCallHangingTheStoredBoardShowsAndAQuitLeavesNoGhRunning) {
  serve_remote();
  store_tokens();
  gh_.on({.args_prefix = {}, .delay_ms = 600000});
  configure_with_stored_card();

  ASSERT_TRUE(program_.start());
  ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  const json window = wait_for_window([](const json& w) { return w["card_count"] == 1; });
  EXPECT_EQ(window["card_count"], 1) << program_.stderr_text();
  EXPECT_EQ(window["connection_status"], 1);  // still connecting
  EXPECT_EQ(get("/api/ui/cards")[0]["recipient_name"], "Cid");

  // Quit while the calls hang.
  for (int i = 0; i < 100 && gh_.calls().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<test::GhCall> hanging = gh_.calls();
  ASSERT_FALSE(hanging.empty());
  auto quit = program_.client().Post("/api/app/quit", "", "application/json");
  ASSERT_TRUE(quit && quit->status == 200);
  EXPECT_EQ(program_.wait_exit(std::chrono::seconds(10)), 0) << program_.stderr_text();
  for (const test::GhCall& call : hanging) {
    bool alive = process_alive(call.pid);
    for (int i = 0; i < 50 && alive; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      alive = process_alive(call.pid);
    }
    EXPECT_FALSE(alive) << call.pid;
  }
}

// A gh call holds a person's text while the program is ended: by the bridge's
// quit, by SIGTERM, or outright by SIGKILL. gh read it from its standard
// input, so no file of the program holds it, after the end or after the next
// start (which tries the queued create again, and is ended in its turn).
TEST_F(StartupE2eTest, ARunEndedDuringAGhCallLeavesNoFileHoldingItsText) {
  const std::string text = "Zelda Quartermain RX-MARK-+2.75";
  serve_remote();
  store_tokens();
  gh_.ok({"--version"}, "gh version 2.0\n").ok({"api", "user"}, "tester\n");
  gh_.on({.args_prefix = test::kIssueCreate, .delay_ms = 600000});
  configure_with_stored_card();
  // What holds the text outside the program's own folders: the fake gh's
  // log (which records what gh was handed) and the program's standard error
  // are the test's, not the program's.
  const auto files_holding_text = [&] {
    std::vector<std::string> holding;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(env_.root())) {
      const std::filesystem::path& path = entry.path();
      if (!entry.is_regular_file() || path.filename().string().starts_with("fake-gh-") ||
          path.filename() == "program-stderr.log" ||
          path.string().starts_with((env_.config_home() / "Merrowin").string()))
        continue;
      if (test::read_text(path).contains("Quartermain")) holding.push_back(path.string());
    }
    return holding;
  };
  const auto held_create = [&] {
    for (int i = 0; i < 200; ++i) {
      for (const test::GhCall& call : gh_.calls())
        if (test::is_issue_create(call) && test::input_field(call, "title") == text) return call.pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0L;
  };

  const std::vector<std::pair<std::string, std::function<void(test::ProgramRunner&)>>> ends = {
      {"quit",
       [](test::ProgramRunner& program) { (void)program.client().Post("/api/app/quit", "", "application/json"); }},
      {"SIGTERM", [](test::ProgramRunner& program) { program.send(SIGTERM); }},
      {"SIGKILL", [](test::ProgramRunner& program) { program.send(SIGKILL); }},
  };
  for (const auto& [name, end] : ends) {
    SCOPED_TRACE(name);
    test::ProgramRunner program(env_, MW_TEST_PROGRAM_PATH);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.wait_for_bridge()) << program.stderr_text();
    ASSERT_EQ(program.client()
                  .Put("/api/ui/property/add-product-name", json{{"value", text}}.dump(), "application/json")
                  ->status,
              200);
    auto submitted =
        program.client().Post("/api/ui/callback", R"({"name":"on-add-product-submit"})", "application/json");
    ASSERT_TRUE(submitted && submitted->status == 200);
    const long gh_pid = held_create();
    ASSERT_NE(gh_pid, 0) << program.stderr_text();

    end(program);
    ASSERT_TRUE(program.wait_exit(std::chrono::seconds(10))) << program.stderr_text();
    bool alive = process_alive(gh_pid);
    for (int i = 0; i < 100 && alive; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      alive = process_alive(gh_pid);
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(files_holding_text(), std::vector<std::string>{});

    test::ProgramRunner next(env_, MW_TEST_PROGRAM_PATH);
    ASSERT_TRUE(next.start());
    ASSERT_TRUE(next.wait_for_bridge()) << next.stderr_text();
    EXPECT_EQ(next.stop(), 0);
    EXPECT_EQ(files_holding_text(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace mw
