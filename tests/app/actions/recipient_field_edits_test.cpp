// A recipient field saved while GitHub fails: the store keeps the saved
// value through a project read, and GitHub gets the last save once it answers.
#include "app/actions/recipient_field_edits.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/remote/recipient_writes.h"
#include "app/sync/sync_cycle.h"
#include "tests/app/gh_test_support.h"
#include "tests/service/db_test_support.h"

namespace mw::actions {
namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

struct Field {
  std::string_view name;
  std::optional<std::string> Recipient::*stored;
  std::string written;  // what the project item gets for the value "new"
};

// The fake gh first on PATH and a store of one's own.
struct RecipientFieldEdits : ::testing::Test {
  void SetUp() override {
    auto opened = SqliteRepository::open(file);
    ASSERT_TRUE(opened);
    repo = *opened;
  }

  test::TempEnv env;
  test::FakeGh gh{env};
  const std::filesystem::path file = env.root() / "merrowin.db";
  std::shared_ptr<SqliteRepository> repo;
};

TEST_F(RecipientFieldEdits, ASaveWhileGitHubFailsOutlivesAProjectReadAndTheLastValueGoesOut) {
  SqliteRepository& db = *repo;
  const Recipient old{.recipient_id = "Anna",
                      .github_item_id = "PVTI_anna",
                      .purpose = "Work",
                      .purpose_color = "#112233",
                      .vision_rx_od = "-1",
                      .vision_rx_os = "-2",
                      .discord_username = "anna_old"};
  ASSERT_TRUE(db.upsert_recipient(old));

  json nodes = json::array();
  for (const char* name : {"Vision Rx - OD", "Vision Rx - OS", "Purpose", "discord_username"})
    nodes.push_back({{"id", std::string("F_") + name}, {"name", name}});
  gh.on({.args_prefix = {"api", "graphql"},
         .stderr_text = "HTTP 502: Bad Gateway",
         .exit_code = 1,
         .contains = {"itemId=PVTI_anna"},
         .times = 4});
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
  gh.ok({"api", "graphql"}, json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump());
  const github::GhIssuesClient issues("gh");

  const std::vector<Field> fields = {
      {kPurposeField, &Recipient::purpose, "F_Purpose=option:OPT_new"},
      {kRxOdField, &Recipient::vision_rx_od, "F_Vision Rx - OD=new"},
      {kRxOsField, &Recipient::vision_rx_os, "F_Vision Rx - OS=new"},
      {kDiscordUsernameField, &Recipient::discord_username, "F_discord_username=new"},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    const bool purpose = field.name == kPurposeField;
    std::vector<std::int64_t> ids;
    for (const char* value : {"mid", "new"}) {
      auto saved = save_recipient_field(
          db, {.recipient_id = "Anna",
               .field = std::string(field.name),
               .value = value,
               .option = purpose ? std::optional<github::ProjectFieldOption>(
                                       {std::string("OPT_") + value, value, std::string("#00000") + value[0]})
                                 : std::nullopt,
               .project_id = "PVT_p"});
      ASSERT_TRUE(saved) << saved.error();
      ids.push_back(*saved);
    }
    // The older save was replaced before its try: only the last one is tried.
    EXPECT_EQ(try_queued_edit(db, issues, ids[0]), false);
    EXPECT_FALSE(try_queued_edit(db, issues, ids[1]));
    EXPECT_EQ(db.get_recipient("Anna")->value().*field.stored, "new");
  }
  EXPECT_EQ(db.list_pending_edits()->size(), 4u);

  // The project still shows the older values: the store keeps the saved ones.
  write_cycle_recipients(db, {{.item_id = "PVTI_anna",
                               .recipient_key = "Anna",
                               .discord_username = old.discord_username,
                               .purpose = old.purpose,
                               .purpose_color = *old.purpose_color,
                               .vision_rx_od = old.vision_rx_od,
                               .vision_rx_os = old.vision_rx_os}});
  const Recipient kept = db.get_recipient("Anna")->value();
  for (const Field& field : fields) EXPECT_EQ(kept.*field.stored, "new") << field.name;
  EXPECT_EQ(kept.purpose_color, "#00000n");

  // GitHub answers again: once the back-off is over, the flusher sends the
  // last value of each field, in the order saved.
  test::raw_exec(file, "UPDATE pending_edits SET last_attempted_at = '0'");
  flush_pending_edits(db, issues);
  EXPECT_TRUE(db.list_pending_edits()->empty());
  Strings sent = test::item_field_writes(gh, "PVTI_anna");
  ASSERT_GE(sent.size(), 4u);
  sent.erase(sent.begin(), sent.end() - 4);
  Strings expected;
  for (const Field& field : fields) expected.push_back(field.written);
  EXPECT_EQ(sent, expected);
}

// GitHub refuses a field write with "errors" and gh still exits 0: the
// write failed, so its edit stays queued with its line, and is sent again.
TEST_F(RecipientFieldEdits, AFieldWriteAnsweredWithGraphQLErrorsStaysQueued) {
  SqliteRepository& db = *repo;
  ASSERT_TRUE(db.upsert_recipient({.recipient_id = "Bob", .github_item_id = "PVTI_bob", .vision_rx_od = "-1"}));
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = R"({"data":{"updateProjectV2ItemFieldValue":null},)"
                        R"("errors":[{"type":"FORBIDDEN","message":"Resource not accessible by integration"}]})",
         .contains = {"itemId=PVTI_bob"},
         .times = 2});
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data":{}})", .contains = {"itemId=PVTI_bob"}});
  gh.ok({"api", "graphql"},
        json{{"data", {{"node", {{"fields", {{"nodes", {{{"id", "F_od"}, {"name", kRxOdField}}}}}}}}}}}.dump());
  const github::GhIssuesClient issues("gh");

  auto saved = save_recipient_field(
      db, {.recipient_id = "Bob", .field = std::string(kRxOdField), .value = "+7.77", .project_id = "PVT_p"});
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_FALSE(try_queued_edit(db, issues, *saved));
  ASSERT_EQ(db.list_pending_edits()->size(), 1u);

  test::raw_exec(file, "UPDATE pending_edits SET last_attempted_at = '0'");
  testing::internal::CaptureStderr();
  flush_pending_edits(db, issues);
  const std::string log = testing::internal::GetCapturedStderr();
  const auto queued = db.list_pending_edits();
  ASSERT_EQ(queued->size(), 1u);
  EXPECT_EQ(queued->front().retry_count, 2);
  EXPECT_NE(log.find("[flusher] Flush failed for edit"), std::string::npos) << log;
  EXPECT_NE(log.find("GraphQL errors: Resource not accessible by integration"), std::string::npos) << log;

  // Once GitHub takes it, the edit is gone.
  test::raw_exec(file, "UPDATE pending_edits SET last_attempted_at = '0'");
  flush_pending_edits(db, issues);
  EXPECT_TRUE(db.list_pending_edits()->empty());
  EXPECT_EQ(test::item_field_writes(gh, "PVTI_bob").back(), "F_od=+7.77");
}

}  // namespace
}  // namespace mw::actions
