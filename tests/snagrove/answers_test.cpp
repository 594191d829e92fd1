/*
 * Pins the text of the server's answers by building each one and comparing its compact_json form
 * with a literal. The json objects keep their keys sorted by byte, so an expected text follows key
 * order, not the order in which a builder sets its members. The endpoint tests also hold the
 * endpoint list against ROUTES, so the two must change together. Query rows take another path:
 * QueryAnswerWriter writes text as rows arrive, and a json document built alongside serves as the
 * reference for both its text and its size. The Snapshots tests convert plain structs to json and
 * show what unset fields become.
 */
#include "snagrove/answers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "snagrove/router.h"
#include "snagrove/snapshot_json.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;

TEST(Answers, FixedAnswers) {
  EXPECT_EQ(compact_json(health_answer()), R"({"ok":true,"server":"snagrove","version":"0.1.0"})");
  EXPECT_EQ(compact_json(quit_answer()), R"({"status":"quitting"})");
  EXPECT_EQ(quit_failure(PostFailure::EventLoopTerminated), "Failed to quit: EventLoopTerminated");
  EXPECT_EQ(compact_json(cleanup_answer(0)), R"({"deleted":0})");

  const json endpoints = endpoints_answer();
  // An ASSERT, because indexing a const json array past its end is undefined; a shorter list must
  // stop the test before entries 7 and 11 are read.
  ASSERT_EQ(endpoints.size(), 12u);
  EXPECT_EQ(compact_json(endpoints[0]), R"({"method":"GET","path":"/api/debug/health"})");
  EXPECT_EQ(endpoints[7]["path"], "/api/data/query?sql=...");
  EXPECT_EQ(compact_json(endpoints[11]), R"({"method":"GET","path":"/api/app/window"})");
  // The router does serve a quit route, but it is not a listed one, so its path must not show up
  // here.
  EXPECT_EQ(compact_json(endpoints).find("quit"), std::string::npos);
}

TEST(Answers, EndpointsAreTheListedRoutesOfTheRouter) {
  EXPECT_EQ(compact_json(endpoints_answer()),
            R"([{"method":"GET","path":"/api/debug/health"},{"method":"GET","path":"/api/debug/endpoints"},)"
            R"({"method":"GET","path":"/api/ui/cards"},{"method":"GET","path":"/api/ui/property/{name}"},)"
            R"({"method":"PUT","path":"/api/ui/property/{name}"},{"method":"POST","path":"/api/ui/callback"},)"
            R"({"method":"GET","path":"/api/ui/registry"},{"method":"GET","path":"/api/data/query?sql=..."},)"
            R"({"method":"GET","path":"/api/state/discovery"},{"method":"GET","path":"/api/state/archive"},)"
            R"({"method":"GET","path":"/api/app/config"},{"method":"GET","path":"/api/app/window"}])");
  // Every entry names a route the router serves, under its method.
  for (const json& entry : endpoints_answer()) {
    // Cuts the query hint off, as routes hold the bare path: "/api/data/query?sql=..." becomes
    // "/api/data/query". For a path without '?', find gives npos and substr keeps the whole text.
    const std::string path = entry["path"].get<std::string>().substr(0, entry["path"].get<std::string>().find('?'));
    EXPECT_TRUE(std::ranges::any_of(ROUTES, [&](const Route& route) {
      return route.listed && route.method == entry["method"].get<std::string>() && route.path == path;
    })) << entry.dump();
  }
  // The loop above only shows that each entry is a listed route. Equal counts cover the other
  // direction: a route newly marked as listed but absent from the answer makes the sizes differ.
  EXPECT_EQ(endpoints_answer().size(),
            static_cast<std::size_t>(std::ranges::count_if(ROUTES, [](const Route& route) { return route.listed; })));
}

TEST(Answers, QueryRowsKeepTextsAndTheLaterOfTwoLikeNamedColumns) {
  QueryAnswerWriter empty({"n"});
  // size() already counts the closing brackets and the count, not just what has been written so
  // far: with no rows it is 21, the length of the finished text.
  EXPECT_EQ(empty.size(), std::string(R"({"count":0,"rows":[]})").size());
  // finish() is called on an rvalue and uses the writer up, so the size has to be read before it.
  EXPECT_EQ(std::move(empty).finish(), R"({"count":0,"rows":[]})");

  // Written as the rows come, the answer is what a document of it dumps to:
  // keys in byte order, the later of two like-named columns, texts escaped.
  const std::vector<std::string> names{"id", "data", "id", "\xc3\xa9", "Z", "q\"\n"};
  // The cells mix control bytes, quotes and backslashes, which need escapes, with multi-byte
  // UTF-8. "NULL" and "{}" are plain texts here and must come out as JSON strings, not as null or
  // an object.
  const std::vector<std::vector<std::string>> rows{
      {"NULL", "<blob 3 bytes>", "7", "caf\xc3\xa9", "", "a\x01\x1f\x7f\\b"},
      {"1", "\t\r\b\f", "2", "\xe2\x80\xae", "{}", "\"\""},
  };
  QueryAnswerWriter writer(names);
  nlohmann::json document = {{"count", 0}, {"rows", nlohmann::json::array()}};
  for (const auto& cells : rows) {
    writer.add_row(cells);
    nlohmann::json object = nlohmann::json::object();
    // Assigning by name lets the second "id" overwrite the first: row one holds "NULL" and then
    // "7", so its id is "7".
    for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = cells[i];
    document["rows"].push_back(std::move(object));
    document["count"] = document["rows"].size();
    // Checked after each row, so that the running size is right with one row and with two, when a
    // comma between the rows is added.
    EXPECT_EQ(writer.size(), compact_json(document).size());
  }
  const std::string written = std::move(writer).finish();
  EXPECT_EQ(written, compact_json(document));
  // Upper case sorts before lower case in byte order, so "Z" comes ahead of "data" although it is
  // a later column.
  EXPECT_TRUE(written.starts_with(R"({"count":2,"rows":[{"Z":"","data":"<blob 3 bytes>","id":"7",)")) << written;
}

TEST(Answers, ArchiveStatesAreLabelledByTheirStoredNumber) {
  // The ids are deliberately unsorted, one name is absent and two states, 7 and -1, lie outside
  // the labelled range 0 to 2.
  const std::vector<ArchiveEntry> entries{
      {"c1", "Ann", 1}, {"c2", std::nullopt, 2}, {"c0", "Bo", 0}, {"c7", "", 7}, {"c-", "", -1},
  };
  // Cards are keyed by id, so they come out sorted, with "c-" first because '-' is a lower byte
  // than '0'. An absent name is written as an empty text, and an unlabelled state keeps its number
  // beside "Unknown".
  EXPECT_EQ(compact_json(archive_answer(entries)),
            R"({"cards":{"c-":{"label":"Unknown","recipient_name":"","state":-1},)"
            R"("c0":{"label":"Active","recipient_name":"Bo","state":0},)"
            R"("c1":{"label":"ToBeArchived","recipient_name":"Ann","state":1},)"
            R"("c2":{"label":"Archived","recipient_name":"","state":2},)"
            R"("c7":{"label":"Unknown","recipient_name":"","state":7}},"total":5})");
  EXPECT_EQ(compact_json(archive_answer({})), R"({"cards":{},"total":0})");
}

TEST(Answers, ConfigSummaryNamesNoSecret) {
  EXPECT_EQ(compact_json(app_config_answer(std::nullopt)),
            R"({"configured":false,"reason":"No config file found at $XDG_CONFIG_HOME/Merrowin/config.toml"})");
  const ConfigSummary config{.shopify_store_slug = "shop",
                             .shopify_secret_ref = "",
                             .github_project_node_id = "PVT_1",
                             .discord_bot_secret_ref = "",
                             .discord_guild_id = std::nullopt};
  // The two token flags follow different rules: an empty Shopify reference counts as no token,
  // while an empty Discord reference that is present counts as one. An absent guild id is written
  // as null instead of being left out.
  EXPECT_EQ(compact_json(app_config_answer(config)),
            R"({"configured":true,"discord_guild_id":null,"github_project_node_id":"PVT_1",)"
            R"("has_discord_token":true,"has_shopify_token":false,"shopify_store_slug":"shop"})");
  const ConfigSummary full{.shopify_store_slug = "s",
                           .shopify_secret_ref = "wincred:shopify/token",
                           .github_project_node_id = "",
                           .discord_bot_secret_ref = std::nullopt,
                           .discord_guild_id = "42"};
  // The reverse of the case above: a filled Shopify reference gives true and an absent Discord
  // reference gives false.
  const std::string text = compact_json(app_config_answer(full));
  EXPECT_NE(text.find(R"("discord_guild_id":"42")"), std::string::npos);
  EXPECT_NE(text.find(R"("has_discord_token":false,"has_shopify_token":true)"), std::string::npos);
  // Only the flag may tell that a reference exists; its text must not reach the answer.
  EXPECT_EQ(text.find("wincred"), std::string::npos);
}

TEST(Snapshots, WindowStateCarriesCodeAndLabel) {
  struct Case {
    std::int32_t code;
    const char* label;
  };
  // The codes 4 and -1 lie just outside the labelled range 0 to 3 on either side. Both get
  // "unknown", and the code itself is still passed on unchanged.
  for (const Case c : {Case{0, "unconfigured"}, Case{1, "connecting"}, Case{2, "connected"}, Case{3, "disconnected"},
                       Case{4, "unknown"}, Case{-1, "unknown"}}) {
    const json state = WindowStateJson{.connection_status = c.code};
    EXPECT_EQ(state["connection_label"], c.label);
    EXPECT_EQ(state["connection_status"], c.code);
  }
  // Fields left out of the initializer show their defaults: false, an empty text, and status 0,
  // which reads as "unconfigured".
  EXPECT_EQ(compact_json(WindowStateJson{.title = "Merrowin", .pending_edit_count = 2, .card_count = 0}),
            R"({"card_count":0,"connection_label":"unconfigured","connection_status":0,"pending_edit_count":2,)"
            R"("settings_modal_open":false,"title":"Merrowin","toast_message":"","toast_visible":false})");
}

TEST(Snapshots, ViewStateShapes) {
  EXPECT_EQ(compact_json(DiscoveryJson{.active_mode_index = 3, .search_text = "ab"}),
            R"({"active_mode_index":3,"current_show_archived":false,"filtered_label":"","hidden_archived_count":0,)"
            R"("search_focused":false,"search_text":"ab","show_filtered_breadcrumb":false,"show_option_grid":false})");
  EXPECT_EQ(compact_json(json(std::vector<ProductTileJson>{{.name = "", .recipient_count = 4}})),
            R"([{"dimmed":false,"has_image":false,"image_hint":"","name":"","product_id":"","recipient_count":4}])");
  // An empty unit list is written as [], not null, so a reader can loop over it without a check.
  EXPECT_EQ(compact_json(DetailUnitsJson{}), R"({"product_id":"","product_name":"","units":[],"visible":false})");
  EXPECT_EQ(compact_json(DetailUnitsJson{.units = {{.serial_id = "S1", .state = "Available"}}, .visible = true}),
            R"({"product_id":"","product_name":"","units":[{"assigned_card_name":"","serial_id":"S1",)"
            R"("state":"Available"}],"visible":true})");
}

TEST(Snapshots, GeometryAndClickShapes) {
  EXPECT_EQ(compact_json(window_geometry_answer(1280, 800)),
            R"({"height":800,"name":"window","width":1280,"x":0,"y":0})");
  // Without a known size, width and height stay in the object as null and a note gives the reason;
  // x and y are still 0.
  EXPECT_EQ(compact_json(window_geometry_unknown_answer("not shown")),
            R"({"height":null,"name":"window","note":"not shown","width":null,"x":0,"y":0})");
  // The client pair comes first in the arguments and the screen pair second. A negative screen
  // coordinate is passed through as it is.
  EXPECT_EQ(compact_json(click_answer(0, 0, 100, -20)),
            R"({"client_x":0,"client_y":0,"ok":true,"screen_x":100,"screen_y":-20})");
}

}  // namespace
}  // namespace mw::snagrove
