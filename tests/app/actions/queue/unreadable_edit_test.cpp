// A queued row the flusher cannot read costs only itself: the pass leaves it
// out with its line and sends the good edits queued after it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/recipient_field_edits.h"
#include "app/core/recipient_fields.h"
#include "tests/app/gh_test_support.h"
#include "tests/service/db_test_support.h"

namespace mw::actions {
namespace {

using nlohmann::json;

TEST(UnreadableEdit, AFlusherPassLeavesItOutAndSendsTheGoodOnes) {
  test::TempEnv env;
  test::FakeGh gh(env);
  const auto file = env.root() / "merrowin.db";
  auto opened = SqliteRepository::open(file);
  ASSERT_TRUE(opened);
  SqliteRepository& db = **opened;
  ASSERT_TRUE(db.upsert_recipient({.recipient_id = "Anna", .github_item_id = "PVTI_anna", .vision_rx_od = "-1"}));
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
  gh.ok({"api", "graphql"},
        json{{"data", {{"node", {{"fields", {{"nodes", {{{"id", "F_OD"}, {"name", "Vision Rx - OD"}}}}}}}}}}}.dump());
  const github::GhIssuesClient issues("gh");

  // An older row, queued by hand with its retry count as text.
  test::raw_exec(file,
                 "INSERT INTO pending_edits (entity_type, entity_id, edit_type, payload, created_at, retry_count) "
                 "VALUES ('card', 'Bob', 'UpdateCardTitle', '{}', '2000-01-01 00:00:00', 'often')");
  auto saved = save_recipient_field(
      db, {.recipient_id = "Anna", .field = std::string(kRxOdField), .value = "+7.77", .project_id = "PVT_p"});
  ASSERT_TRUE(saved) << saved.error();
  // Its first try is over, and so is its back-off.
  test::raw_exec(file, "UPDATE pending_edits SET last_attempted_at = '0' WHERE id = 2");

  testing::internal::CaptureStderr();
  flush_pending_edits(db, issues);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(test::item_field_writes(gh, "PVTI_anna"), std::vector<std::string>{"F_OD=+7.77"});
  EXPECT_TRUE(log.contains("[db] Leaving out the unreadable pending edit 1: invalid column type TEXT at index 6"))
      << log;
  EXPECT_FALSE(log.contains("Failed to read pending_edits")) << log;
  EXPECT_EQ(test::raw_rows(file, "SELECT id, retry_count FROM pending_edits"), (test::Rows{{"1", "often"}}));
}

}  // namespace
}  // namespace mw::actions
