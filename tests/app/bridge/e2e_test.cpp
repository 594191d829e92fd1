// The real program, started offscreen without a configuration under a
// temporary HOME with a free SNAGROVE_PORT, driven through its debug bridge.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "service/db/repository.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using nlohmann::json;

// What the bridge answered: the status and the body as sent.
struct Answer {
  // Stays 0 only in an Answer nobody filled: answer_of puts -1 here when no HTTP response arrived
  // and the transport error's text in the body, so a failed connection fails a comparison with its
  // cause in view.
  int status = 0;
  std::string body;
  // Throws on a body that is not JSON, such as the transport error text of a -1 answer, and gtest
  // then reports the exception as the test's failure.
  json value() const { return json::parse(body); }
};

// gtest builds a new fixture for each test, so every test has its own temporary home and its own
// process. Nothing a test writes reaches the next one, and within one test the requests share the
// program's state.
class BridgeE2eTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no request is sent to a program that
  // did not come up. The program's stderr goes into the message because the bridge's silence alone
  // would not tell why.
  void SetUp() override {
    ASSERT_TRUE(program_.start());
    ASSERT_TRUE(program_.wait_for_bridge()) << program_.stderr_text();
  }

  // A Result is false when no response was received at all; any HTTP status, 500 included, counts
  // as a response and is passed on unchanged.
  static Answer answer_of(const httplib::Result& res) {
    return res ? Answer{res->status, res->body} : Answer{-1, httplib::to_string(res.error())};
  }
  Answer get(const std::string& path, const httplib::Headers& headers = {}) {
    return answer_of(program_.client().Get(path, headers));
  }
  Answer put(const std::string& path, const std::string& body) {
    return answer_of(program_.client().Put(path, body, "application/json"));
  }
  Answer post(const std::string& path, const std::string& body) {
    return answer_of(program_.client().Post(path, body, "application/json"));
  }
  Answer del(const std::string& path) { return answer_of(program_.client().Delete(path)); }

  // Declared before program_, which takes it in its initializer. Members are destroyed in reverse,
  // so the runner goes first and the temporary folders outlive it.
  test::TempEnv env_;
  test::ProgramRunner program_{env_, MW_PROGRAM_PATH};
};

TEST_F(BridgeE2eTest, HealthAndTheEndpointList) {
  const Answer health = get("/api/debug/health");
  EXPECT_EQ(health.status, 200);
  // Bodies are compared as text throughout. That works because nlohmann::json writes an object's
  // keys in alphabetical order and dump() without arguments adds no spaces.
  EXPECT_EQ(health.body, R"({"ok":true,"server":"snagrove","version":"0.1.0"})");
  const json endpoints = get("/api/debug/endpoints").value();
  // Fatal because the indexing below has no bounds check on a const json. The two sampled entries
  // pin the list's order as well: an endpoint added in the middle moves them.
  ASSERT_EQ(endpoints.size(), 12u);
  EXPECT_EQ(endpoints[7].dump(), R"({"method":"GET","path":"/api/data/query?sql=..."})");
  EXPECT_EQ(endpoints[11].dump(), R"({"method":"GET","path":"/api/app/window"})");
}

TEST_F(BridgeE2eTest, AnUnconfiguredStartReportsItsWindowConfigAndGeometry) {
  // Without a configuration the settings dialog opens over the empty board.
  EXPECT_EQ(get("/api/app/window").body,
            R"({"card_count":0,"connection_label":"unconfigured","connection_status":0,"pending_edit_count":0,)"
            R"("settings_modal_open":true,"title":"","toast_message":"","toast_visible":false})");
  // The path is reported with its variable's name, not its value, so the temporary home does not
  // show up in the expected text.
  EXPECT_EQ(get("/api/app/config").body,
            R"({"configured":false,"reason":"No config file found at $XDG_CONFIG_HOME/Merrowin/config.toml"})");
  EXPECT_EQ(get("/api/ui/cards").body, "[]");
  EXPECT_EQ(get("/api/state/archive").body, R"({"cards":{},"total":0})");
  EXPECT_EQ(get("/api/ui/element/window").body, R"({"height":760,"name":"window","width":1200,"x":0,"y":0})");
  // The point lies inside the 1200 by 760 window reported just above. The answer carries more
  // fields than ok, so it is parsed rather than compared whole.
  const Answer click = post("/api/ui/click", R"({"x":600,"y":400})");
  EXPECT_EQ(click.status, 200);
  EXPECT_EQ(click.value()["ok"], true);
  // The bridge opened its own database in the roaming folder.
  EXPECT_TRUE(std::filesystem::exists(env_.config_home() / "Merrowin" / "merrowin.db"));
}

// The cases run in order against one process, and the reads after the loop see what the accepted
// writes left behind: "lens", 2 and true.
TEST_F(BridgeE2eTest, PropertiesAreReadAndSetByTheRegistrysTypeRules) {
  struct Case {
    const char* name;
    const char* body;
    int status;
    // Empty where only the status is compared.
    std::string answer;
  };
  // A value may come wrapped as {"value":...} or bare, as the index does. An integer keeps its low
  // 32 bits: 4294967298 is 2^32 + 2, so 2 is stored and echoed. Types are not converted: 2.0 is no
  // int and "true" is no bool. A body that does not parse gets 400, a value of the wrong type 500.
  const Case cases[] = {
      {"search-text", R"({"value":"lens"})", 200, R"({"set":"search-text","value":"lens"})"},
      {"search-text", R"({"value":5})", 500, R"({"error":"Expected string value"})"},
      {"active-mode-index", "4294967298", 200, R"({"set":"active-mode-index","value":2})"},
      {"active-mode-index", R"({"value":2.0})", 500, R"({"error":"Expected int value"})"},
      {"toast-visible", R"({"value":"true"})", 500, R"({"error":"Expected bool value"})"},
      {"toast-visible", R"({"value":true})", 200, R"({"set":"toast-visible","value":true})"},
      {"card-count", R"({"value":1})", 500, ""},
      {"search-text", "{", 400, ""},
  };
  for (const Case& c : cases) {
    const Answer answer = put(std::string("/api/ui/property/") + c.name, c.body);
    EXPECT_EQ(answer.status, c.status) << c.name << " " << c.body << " " << answer.body;
    if (!c.answer.empty()) {
      EXPECT_EQ(answer.body, c.answer) << c.name << " " << c.body;
    }
  }
  EXPECT_TRUE(put("/api/ui/property/card-count", "1")
                  .value()["error"]
                  .get<std::string>()
                  .starts_with("Property 'card-count' is read-only or unknown. Writable: search-text, "));

  // Reads answer with a bare JSON value, so a string arrives in its quotes. The read-only
  // card-count can be read here although both writes to it failed.
  EXPECT_EQ(get("/api/ui/property/search-text").body, R"("lens")");
  EXPECT_EQ(get("/api/ui/property/active-mode-index").body, "2");
  EXPECT_EQ(get("/api/ui/property/card-count").body, "0");
  // Names match by exact case. This list starts like the writable one but is introduced as
  // "Available", since it names what can be read.
  const Answer unknown = get("/api/ui/property/Search-Text");
  EXPECT_EQ(unknown.status, 500);
  EXPECT_TRUE(unknown.value()["error"].get<std::string>().starts_with(
      "Unknown property: 'Search-Text'. Available: search-text, active-mode-index, "));
  // The same value seen through another route: the write reached the window's state and was not
  // just echoed.
  EXPECT_EQ(get("/api/state/discovery").value()["search_text"], "lens");
  EXPECT_EQ(get("/api/ui/registry").value()["property_count"], 23);
}

// card-refresh echoes its arguments and mode-switch-up does not. Leaving out "args" is fine for a
// callback that takes none, while a missing argument is reported by its index counted from 0,
// hence arg[1] for the second.
TEST_F(BridgeE2eTest, ACallbackIsRaisedByName) {
  EXPECT_EQ(post("/api/ui/callback", R"({"name":"card-refresh","args":[3]})").body,
            R"({"args":[3],"invoked":"card-refresh"})");
  EXPECT_EQ(post("/api/ui/callback", R"({"name":"mode-switch-up"})").body, R"({"invoked":"mode-switch-up"})");
  const Answer bad = post("/api/ui/callback", R"({"name":"card-remove-single-item","args":[1]})");
  EXPECT_EQ(bad.status, 500);
  EXPECT_EQ(bad.body, R"({"error":"Expected int arg[1]"})");
  const Answer unknown = post("/api/ui/callback", R"({"name":"card-summary","args":[1]})");
  EXPECT_EQ(unknown.status, 500);
  EXPECT_TRUE(unknown.value()["error"].get<std::string>().starts_with(
      "Unknown callback: 'card-summary'. Available: mode-switch-up, "));
}

TEST_F(BridgeE2eTest, ACostlyQueryEndsSoonAndTheOwnerIsAnsweredMeanwhile) {
  // hex() writes two characters per byte, so this is 1,048,574 zeros.
  const std::string longest_text = "hex(zeroblob(524287))";  // just under the length limit
  // 126 bytes give 252 zeros; the wildcard in front and the '1' with its wildcard behind make 255.
  const std::string longest_find = "hex(zeroblob(126))";     // with '%' or '*' and '1': 255 characters
  struct Case {
    std::string sql;
    std::string answer;
  };
  // The text holds no '1', so the search must fail at every starting position after comparing the
  // run of zeros, which is the slowest case. The 40,003-character patterns are refused; the
  // 255-character ones run to the end and find nothing, reported as the text "0".
  const Case cases[] = {
      // Each ran for 90 s, and every other request waited for it.
      {"SELECT hex(zeroblob(200000)) LIKE ('%' || hex(zeroblob(20000)) || '1%')",
       R"({"error":"Row error: LIKE or GLOB pattern too complex"})"},
      {"SELECT hex(zeroblob(200000)) GLOB ('*' || hex(zeroblob(20000)) || '1*')",
       R"({"error":"Row error: LIKE or GLOB pattern too complex"})"},
      {"SELECT " + longest_text + " LIKE ('%' || " + longest_find + " || '1%') AS m",
       R"({"count":1,"rows":[{"m":"0"}]})"},
      {"SELECT " + longest_text + " GLOB ('*' || " + longest_find + " || '1*') AS m",
       R"({"count":1,"rows":[{"m":"0"}]})"},
  };
  for (const Case& c : cases) {
    const auto began = std::chrono::steady_clock::now();
    // The query needs a thread of its own so that the health request can be sent while it is under
    // way. The lambda holds c by reference, which is sound because query.get() finishes within the
    // same iteration.
    auto query = std::async(std::launch::async,
                            [&] { return get("/api/data/query?sql=" + httplib::detail::encode_query_param(c.sql)); });
    // Gives the query time to reach the program first; otherwise the health request could be
    // answered before there was anything to wait for.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(get("/api/debug/health").status, 200) << c.sql;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2)) << c.sql;
    EXPECT_EQ(query.get().body, c.answer) << c.sql;
  }
}

TEST_F(BridgeE2eTest, TheQueryRouteOnlyReads) {
  EXPECT_EQ(get("/api/data/query?sql=select%201").body, R"({"count":1,"rows":[{"1":"1"}]})");
  // table_info gives one row per column, so the lower bound lets the table gain columns without
  // breaking the test.
  EXPECT_GT(get("/api/data/query?sql=PRAGMA%20table_info(cards)").value()["count"].get<int>(), 3);
  struct Case {
    const char* target;
    const char* error;
  };
  const Case refused[] = {
      {"/api/data/query", "Only SELECT or read-only PRAGMA queries allowed"},
      {"/api/data/query?sql=WITH%20x%20AS%20(SELECT%201)%20SELECT%20*%20FROM%20x",
       "Only SELECT or read-only PRAGMA queries allowed"},
      {"/api/data/query?sql=PRAGMA%20journal_mode%3DDELETE", "Only SELECT or read-only PRAGMA queries allowed"},
      {"/api/data/query?sql=select%20created_at%20from%20cards", "Query contains disallowed keyword: CREATE"},
      {"/api/data/query?sql=select%201;%20drop%20table%20cards", "Query contains disallowed keyword: DROP"},
  };
  for (const Case& c : refused) {
    const Answer answer = get(c.target);
    EXPECT_EQ(answer.status, 500) << c.target;
    EXPECT_EQ(answer.value()["error"], c.error) << c.target;
  }
  // The table still answers after the refused DROP, so the refusal came before anything ran.
  EXPECT_EQ(get("/api/data/query?sql=select%20count(*)%20as%20n%20from%20cards").body,
            R"({"count":1,"rows":[{"n":"0"}]})");
}

// Rows are written straight into the running program's database file, then deleted through the
// bridge. The inner block drops the test's own store before the first request.
TEST_F(BridgeE2eTest, TestCleanUpDeletesOnlyTestSerials) {
  {
    auto store = SqliteRepository::open(env_.config_home() / "Merrowin" / "merrowin.db");
    ASSERT_TRUE(store) << store.error().message;
    // Both serials are stored under both products, so one serial_id names two rows: the clean-up
    // must report 2, and two SN-9 rows must remain.
    for (const char* product : {"p1", "p2"}) {
      ASSERT_TRUE((*store)->upsert_product(Product{.product_id = product, .name = product}));
      for (const char* serial : {"SNAGROVE-TEST-9", "SN-9"}) {
        ASSERT_TRUE((*store)->upsert_serial_instance(
            SerialInstance{.serial_id = serial, .product_id = product, .state = "Available"}));
      }
    }
  }
  EXPECT_EQ(del("/api/data/test-cleanup").body, R"({"error":"Missing serial_id query parameter"})");
  const Answer foreign = del("/api/data/test-cleanup?serial_id=SN-9");
  EXPECT_EQ(foreign.status, 400);
  EXPECT_EQ(foreign.body, R"({"error":"Only serial_ids starting with 'SNAGROVE-TEST-' can be deleted"})");
  EXPECT_EQ(del("/api/data/test-cleanup?serial_id=SNAGROVE-TEST-9").body, R"({"deleted":2})");
  // Repeating the clean-up is no error; it reports that nothing was left to delete.
  EXPECT_EQ(del("/api/data/test-cleanup?serial_id=SNAGROVE-TEST-9").body, R"({"deleted":0})");
  EXPECT_EQ(get("/api/data/query?sql=select%20serial_id%20from%20serial_instances").body,
            R"({"count":2,"rows":[{"serial_id":"SN-9"},{"serial_id":"SN-9"}]})");
}

TEST_F(BridgeE2eTest, RequestsFromWebPagesAreRefused) {
  const std::string port = std::to_string(program_.port());
  const std::string web_page = R"({"error":"Forbidden: requests from web pages are not accepted"})";
  // An Origin header is refused even when it names the bridge's own address: its presence is what
  // counts, not its value. A Host header must match in name and port.
  const std::pair<httplib::Headers, std::string> refused[] = {
      {{{"Host", "attacker.example:" + port}},
       R"({"error":"Forbidden: the Host header must be 127.0.0.1:)" + port + " or localhost:" + port + R"("})"},
      {{{"Origin", "http://127.0.0.1:" + port}}, web_page},
      {{{"Sec-Fetch-Site", "cross-site"}}, web_page},
  };
  for (const auto& [headers, error] : refused) {
    const Answer answer = get("/api/debug/health", headers);
    EXPECT_EQ(answer.status, 403) << headers.begin()->first;
    EXPECT_EQ(answer.body, error);
  }
  // A cross-site POST cannot end the program.
  const auto quit = program_.client().Post("/api/app/quit", {{"Origin", "http://attacker.example"}}, "", "text/plain");
  EXPECT_EQ(answer_of(quit).status, 403);
  // Shows two things: "none", which browsers send when the user opens an address directly, is
  // accepted, and the program is still running after the refused quit.
  EXPECT_EQ(get("/api/debug/health", {{"Sec-Fetch-Site", "none"}}).status, 200);
}

// The answer has to reach the client before the process goes away, and the exit code must be 0, so
// a crash while shutting down fails the test too.
TEST_F(BridgeE2eTest, QuitEndsTheEventLoopAndTheProgramExitsCleanly) {
  const Answer quit = post("/api/app/quit", "");
  EXPECT_EQ(quit.status, 200);
  EXPECT_EQ(quit.body, R"({"status":"quitting"})");
  EXPECT_EQ(program_.wait_exit(std::chrono::seconds(10)), 0) << program_.stderr_text();
}

// A program whose server module is not beside it runs on without the bridge
// and says so once.
TEST(BridgeE2e, WithoutItsServerModuleTheProgramRunsWithoutTheBridge) {
  // Outlives the runner declared below, as in the fixture.
  test::TempEnv env;
  const std::filesystem::path alone = env.root() / "alone";
  std::filesystem::create_directories(alone);
  // Only the executable is copied, so nothing lies beside it for the loader to find.
  std::filesystem::copy_file(MW_PROGRAM_PATH, alone / "merrowin");
  test::ProgramRunner program(env, alone / "merrowin");
  ASSERT_TRUE(program.start());
  // Waiting for the message first proves that loading was tried and failed, so the bridge's
  // absence below is not just a slow start.
  ASSERT_TRUE(program.wait_for_log("[snagrove] Failed to load the bridge's server: ")) << program.stderr_text();
  // A wait expected to fail uses up its whole time, hence the short limit.
  EXPECT_FALSE(program.wait_for_bridge(std::chrono::seconds(2)));
  EXPECT_TRUE(program.running()) << program.stderr_text();
  const std::string log = program.stderr_text();
  std::size_t lines = 0;
  // Counts occurrences of the tag, not line breaks; going on from at + 1 keeps find from returning
  // the same hit again.
  for (std::size_t at = log.find("[snagrove]"); at != std::string::npos; at = log.find("[snagrove]", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(program.stop(), 0) << program.stderr_text();
}

}  // namespace
}  // namespace mw
