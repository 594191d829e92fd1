// A recipient field saved while the cycle reads the project (issue 48, fault
// 2): the read answers what GitHub held when asked, so a field saved after
// the read began keeps its saved value, also once its edit has landed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/actions/discord_member.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/recipient_field_edits.h"
#include "app/actions/write_guard.h"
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

// A sync cycle over project PVT_1 on its own thread.
class CycleUnderWay {
 public:
  explicit CycleUnderWay(SqliteRepository& db)
      : thread_([this, &db] {
          result_ = run_sync_cycle(db, SyncClients{.project = &project_}, AppConfig{.github_project_node_id = "PVT_1"});
          done_ = true;
        }) {}
  ~CycleUnderWay() {
    if (thread_.joinable()) thread_.join();
  }
  // Waits until the cycle has asked gh for the project's items; false when
  // it never does.
  bool reading(const test::FakeGh& gh) const {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      for (const test::GhCall& call : gh.calls()) {
        if (test::has_arg(call, "project=PVT_1")) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  bool done() const { return done_; }
  const std::expected<SyncCycleResult, std::string>& finish() {
    thread_.join();
    return result_;
  }

 private:
  const github::GhCliClient project_{"gh"};
  std::atomic<bool> done_ = false;
  std::expected<SyncCycleResult, std::string> result_ = std::unexpected(std::string("not run"));
  std::thread thread_;
};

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

    CycleUnderWay cycle(db);
    ASSERT_TRUE(cycle.reading(gh)) << "the project read never started";
    if (!c.saved_before_read) save();
    if (c.lands_during_read) {
      for (const std::int64_t id : edits) {
        auto tried = actions::try_queued_edit(db, issues, id);
        ASSERT_TRUE(tried) << tried.error().message();
        EXPECT_TRUE(*tried);
      }
    }
    EXPECT_FALSE(cycle.done()) << "the read ended before the saves: the case tests nothing";
    const auto result = cycle.finish();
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

// Ada was resolved as "zed" (member 9999, avatar "zzz"). The user saves "bob"
// and bob's member (2222, "bbb") is stored while the cycle reads the project:
// the read shows an older member, so it stores neither its id nor its avatar
// hash, and the card's DM link stays bob's.
TEST(CycleReadRace, AReadBegunBeforeANameSaveKeepsTheNewerMember) {
  struct Case {
    const char* what;
    bool saved_before_read;  // and its edit landed before the read, so the read shows "bob"
    bool sent_during_read;   // the member's edits reach GitHub before the read is stored
  };
  for (const Case c : {Case{"saved and resolved during the read, sent during it", false, true},
                       Case{"saved and resolved during the read, not sent yet", false, false},
                       Case{"saved before the read, resolved and sent during it", true, true}}) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    test::FakeGh gh(env);
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    ASSERT_TRUE(opened);
    SqliteRepository& db = **opened;
    json item = test::project_item("I1", "Ada");
    auto& values = item["fieldValues"]["nodes"];
    values.push_back({{"field", {{"name", "discord_username"}}}, {"text", c.saved_before_read ? "bob" : "zed"}});
    values.push_back({{"field", {{"name", "discord_user_id"}}}, {"text", "9999"}});
    values.push_back({{"field", {{"name", "avatar_hash"}}}, {"text", "zzz"}});
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = test::project_page(json::array({item})),
           .contains = {"project=PVT_1"},
           .delay_ms = 1500});
    if (c.sent_during_read) {
      gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=I1"}});
    } else {
      gh.on({.args_prefix = {"api", "graphql"}, .stderr_text = "HTTP 502", .exit_code = 1, .contains = {"itemId=I1"}});
    }
    json fields = json::array();
    for (const char* name : {"discord_username", "discord_user_id", "avatar_hash"})
      fields.push_back({{"id", std::string("F_") + name}, {"name", name}});
    gh.ok({"api", "graphql"}, json{{"data", {{"node", {{"fields", {{"nodes", fields}}}}}}}}.dump());
    const github::GhIssuesClient issues("gh");
    ASSERT_TRUE(db.upsert_recipient({.recipient_id = "Ada",
                                     .github_item_id = "I1",
                                     .discord_username = "zed",
                                     .discord_user_id = "9999",
                                     .avatar_hash = "zzz"}));

    // The sidebar's save: the name, then its guard, taken before any wait.
    std::function<bool(SqliteRepository&)> name_still_saved;
    const auto save_bob = [&] {
      auto saved = actions::save_recipient_field(
          db,
          {.recipient_id = "Ada", .field = std::string(kDiscordUsernameField), .value = "bob", .project_id = "PVT_1"});
      ASSERT_TRUE(saved) << saved.error();
      name_still_saved = actions::guard_row_from_now(
          db, RevisionKey::recipient_field("Ada", std::string(kDiscordUsernameField)), "[discord]");
      if (c.sent_during_read || c.saved_before_read) {
        auto tried = actions::try_queued_edit(db, issues, *saved);
        ASSERT_TRUE(tried) << tried.error().message();
      }
    };
    if (c.saved_before_read) save_bob();

    CycleUnderWay cycle(db);
    ASSERT_TRUE(cycle.reading(gh)) << "the project read never started";
    if (!c.saved_before_read) save_bob();
    // Bob's member, as his resolution stores it.
    const MemberStore member =
        actions::discord_member_store(db, {.recipient_id = "Ada",
                                           .project_id = "PVT_1",
                                           .name_still_saved = name_still_saved,
                                           .issues = github::found_issues_client(github::make_shared_issues_client())});
    const DerivedValue bob[] = {{kDiscordUserIdField, "2222"}, {kAvatarHashField, "bbb"}};
    auto stored = member.store(bob);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_TRUE(*stored);
    EXPECT_FALSE(cycle.done()) << "the read ended before the saves: the case tests nothing";
    const auto result = cycle.finish();
    ASSERT_TRUE(result) << result.error();

    const auto ada = db.get_recipient("Ada");
    ASSERT_TRUE(ada && *ada);
    EXPECT_EQ((*ada)->discord_username, "bob");
    EXPECT_EQ((*ada)->discord_user_id, "2222");
    EXPECT_EQ((*ada)->avatar_hash, "bbb");
  }
}

}  // namespace
}  // namespace mw
