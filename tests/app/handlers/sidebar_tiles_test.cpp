// The recipient view's tiles and the sidebar they open: a tile without a
// project recipient (an unassigned customer's) chosen after a recipient's
// shows that name alone, and nothing saved from it reaches the recipient
// shown before.
#include <gmock/gmock.h>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/board/discovery.h"
#include "app/handlers/navigation_handlers.h"
#include "app/handlers/sidebar_handlers.h"
#include "app/session/purpose_options.h"
#include "tests/app/first_tries.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

class SidebarTiles : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    ASSERT_TRUE(repo->upsert_recipient(Recipient{
        .recipient_id = "Bea", .github_item_id = "PVTI_bea", .purpose = "Research", .vision_rx_od = "-1.25"}));
    ASSERT_TRUE(repo->upsert_card(
        Card{.card_id = "c-bea", .recipient_id = "Bea", .shopify_customer_id = "77", .email = "bea@x"}));
    connection.use_store(repo, AppConfig{.shopify_store_slug = "s", .github_project_node_id = "PVT_p"});
    // Every field the sidebar writes is listed, and every item write lands.
    nlohmann::json nodes = nlohmann::json::array();
    for (const char* name : {"Vision Rx - OD", "Vision Rx - OS", "Purpose", "discord_username"})
      nodes.push_back({{"id", std::string("F_") + name}, {"name", name}});
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_bea"}});
    gh.ok({"api", "graphql"}, nlohmann::json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump());
    auto purposes = std::make_shared<PurposeOptions>();
    purposes->options = {{"Play", "OPT_play", "#abcdef"}};
    session.purpose_options = purposes;
    window->on_breadcrumb_back(make_breadcrumb_back(session));
    session.board.dashboard.discovery.select_tab(mode_index(ViewMode::ByRecipient));
  }
  void TearDown() override {
    (void)test::wait_for_first_tries();
    test::DbTest::TearDown();
  }

  // What the sidebar shows: its id and name, whether it can be edited, its
  // Purpose, Rx OD, e-mail, customer link and initial.
  std::string sidebar_state() const {
    const MainWindow& w = *window;
    return w.get_sidebar_recipient_id() + "|" + w.get_sidebar_name() + "|" +
           (w.get_sidebar_has_recipient() ? "editable" : "name only") + "|" + w.get_sidebar_purpose() + "|" +
           w.get_sidebar_rx_od() + "|" + w.get_sidebar_email() + "|" + w.get_sidebar_shopify_url() + "|" +
           w.get_sidebar_initial();
  }

  test::FakeGh gh{env};
};

TEST_F(SidebarTiles, AnUnlinkedTileAfterALinkedOneShowsOnlyItsNameAndSavesNothingOntoTheOther) {
  const auto tile = make_tile_clicked(session);
  tile("Bea");
  ASSERT_TRUE(window->get_sidebar_visible());
  const std::string bea = "Bea|Bea|editable|Research|-1.25|bea@x|https://admin.shopify.com/store/s/customers/77|B";
  ASSERT_EQ(sidebar_state(), bea);
  make_esc_pressed(session)();
  ASSERT_FALSE(window->get_sidebar_visible());

  testing::internal::CaptureStderr();
  tile("cy");  // an unassigned customer: no project recipient
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::HasSubstr("[sidebar] Recipient 'cy' not found in SQLite\n"));
  EXPECT_TRUE(window->get_sidebar_visible());
  EXPECT_EQ(sidebar_state(), "cy|cy|name only|||||C");
  EXPECT_FALSE(window->get_sidebar_has_avatar());

  // The sidebar's saves carry the id it shows, as its panel raises them.
  const std::string shown = window->get_sidebar_recipient_id();
  make_sidebar_save_rx_od(session)(shown, "-9");
  make_sidebar_save_purpose(session)(shown, "Play");
  make_sidebar_save_discord_username(session)(shown, "cy.c");
  (void)test::wait_for_first_tries();
  QTest::qWait(50);
  EXPECT_TRUE(test::item_field_writes(gh, "PVTI_bea").empty());
  const std::vector<PendingEdit> queued = repo->list_pending_edits().value();
  for (const PendingEdit& edit : queued) EXPECT_NE(edit.entity_id, "Bea");
  const Recipient stored = repo->get_recipient("Bea")->value();
  EXPECT_EQ(stored.vision_rx_od, "-1.25");
  EXPECT_EQ(stored.purpose, "Research");
  EXPECT_EQ(stored.discord_username, std::nullopt);

  // Back on Bea's tile, her own fields come back, editable again.
  tile("Bea");
  EXPECT_EQ(sidebar_state(), bea);
}

}  // namespace
}  // namespace mw
