// A recipient field saved while the cycle reads the project (issue 48, fault
// 2): the read answers what GitHub held when asked, so a field saved after
// the read began keeps its saved value, also once its edit has landed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/recipient_field_edits.h"
#include "app/core/recipient_fields.h"
#include "app/sync/sync_cycle.h"
#include "integrations/github/gh_cli_client.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/sync/test_support.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Ann's project row as GitHub holds it before the saves.
json ann_row() {
  json item = test::project_item("I1", "Ann");
  auto& values = item["fieldValues"]["nodes"];
  values.push_back({{"field", {{"name", "Vision Rx - OD"}}}, {"text", "-2.50"}});
  values.push_back({{"field", {{"name", "Vision Rx - OS"}}}, {"text", "-1.00"}});
  values.push_back({{"field", {{"name", "Purpose"}}}, {"name", "Work"}, {"color", "BLUE"}});
  return item;
}

TEST(CycleReadRace, AFieldSavedAfterTheProjectReadBeganKeepsItsSavedValue) {
  struct Case {
    const char* what;
    bool saved_before_read;  // else saved while the read runs
    bool lands_during_read;  // its edit reaches GitHub before the read is stored
  };
  for (const Case c : {Case{"saved during the read, landed during it", false, true},
                       Case{"saved during the read, still queued", false, false},
                       Case{"queued before the read, landed during it", true, true}}) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    test::FakeGh gh(env);
    const auto file = env.root() / "merrowin.db";
    auto opened = SqliteRepository::open(file);
    ASSERT_TRUE(opened);
    SqliteRepository& db = **opened;
    // The read answers late, with what GitHub held when it was asked.
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = test::project_page(json::array({ann_row()})),
           .contains = {"project=PVT_1"},
           .delay_ms = 1500});
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=I1"}});
    const json fields =
        json::array({{{"id", "F_od"}, {"name", "Vision Rx - OD"}},
                     {{"id", "F_p"},
                      {"name", "Purpose"},
                      {"options", json::array({{{"id", "OPT_w"}, {"name", "Work"}, {"color", "BLUE"}},
                                               {{"id", "OPT_p"}, {"name", "Play"}, {"color", "RED"}}})}}});
    gh.ok({"api", "graphql"}, json{{"data", {{"node", {{"fields", {{"nodes", fields}}}}}}}}.dump());
    const github::GhIssuesClient issues("gh");
    ASSERT_TRUE(db.upsert_recipient({.recipient_id = "Ann",
                                     .github_item_id = "I1",
                                     .purpose = "Work",
                                     .purpose_color = "BLUE",
                                     .vision_rx_od = "-2.50",
                                     .vision_rx_os = "-0.50"}));

    std::vector<std::int64_t> edits;
    const auto save = [&] {
      for (const auto& [field, value] : {std::pair{kRxOdField, "-4.00"}, std::pair{kPurposeField, "Play"}}) {
        const bool purpose = field == kPurposeField;
        auto saved = actions::save_recipient_field(
            db, {.recipient_id = "Ann",
                 .field = std::string(field),
                 .value = value,
                 .option = purpose ? std::optional<github::ProjectFieldOption>({"OPT_p", "Play", "RED"}) : std::nullopt,
                 .project_id = "PVT_1"});
        ASSERT_TRUE(saved) << saved.error();
        edits.push_back(*saved);
      }
    };
    if (c.saved_before_read) save();  // GitHub was down: their first tries failed

    const github::GhCliClient project("gh");
    std::atomic<bool> done = false;
    std::expected<SyncCycleResult, std::string> result = std::unexpected(std::string("not run"));
    std::thread cycle([&] {
      result = run_sync_cycle(db, SyncClients{.project = &project}, AppConfig{.github_project_node_id = "PVT_1"});
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + 20s;
    const auto reading = [&] {
      for (const test::GhCall& call : gh.calls()) {
        if (test::has_arg(call, "project=PVT_1")) return true;
      }
      return false;
    };
    while (!reading()) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "the project read never started";
      std::this_thread::sleep_for(5ms);
    }
    if (!c.saved_before_read) save();
    if (c.lands_during_read) {
      for (const std::int64_t id : edits) {
        auto tried = actions::try_queued_edit(db, issues, id);
        ASSERT_TRUE(tried) << tried.error().message();
        EXPECT_TRUE(*tried);
      }
    }
    EXPECT_FALSE(done) << "the read ended before the saves: the case tests nothing";
    cycle.join();
    ASSERT_TRUE(result) << result.error();

    const auto stored = db.get_recipient("Ann");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->vision_rx_od, "-4.00");
    EXPECT_EQ((*stored)->purpose, "Play");
    EXPECT_EQ((*stored)->purpose_color, "RED");
    // A field nobody saved takes what the project holds.
    EXPECT_EQ((*stored)->vision_rx_os, "-1.00");
    EXPECT_EQ(db.list_pending_edits()->size(), c.lands_during_read ? 0u : 2u);
  }
}

}  // namespace
}  // namespace mw
