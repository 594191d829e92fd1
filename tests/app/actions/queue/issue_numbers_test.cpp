// The one door for an issue number: whoever learns a product's number (its
// create's answer, the look by its mark after an unsure answer, the products
// sync that finds it in the listing, a start after a kill), the user's change
// made while the number was unknown is queued as the difference, and the
// queued create is settled, so nothing is made twice. Against a store file,
// the unsure marks' file and the fake gh.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/actions/product_actions.h"
#include "app/actions/queue/issue_creates.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/unit_actions.h"
#include "app/actions/unit_issues.h"
#include "app/sync/products_sync.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/actions/queue/create_scene.h"

namespace mw::actions {
namespace {

using namespace test_scene;

constexpr std::string_view kImage =
    "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/kit.jpg";

// Who learns the number of the issue GitHub made for "Kit Case".
enum class Learner {
  create_answer,   // the first try's create, answered late
  look_after_502,  // the flusher's retry, which looks by the mark before it makes
  sync_listing,    // a refresh that runs before the retry
  start_sync,      // after a kill -9 during the create: the first cycle's sync
  start_retry,     // after a kill -9 during the create: the flusher's first pass
};

struct Door {
  const char* name;
  Learner learner;
};

constexpr Door kDoors[] = {
    {"the create's answer", Learner::create_answer},
    {"the look after an answer of 502", Learner::look_after_502},
    {"the sync's listing before the retry", Learner::sync_listing},
    {"a start after a kill, the sync first", Learner::start_sync},
    {"a start after a kill, the retry first", Learner::start_retry},
};

std::filesystem::path marks_file(Scene& scene) { return scene.env.root() / "unsure_writes.txt"; }

void run_products_sync(Scene& scene) {
  const auto synced = sync::sync_products(**scene.issues, *scene.store, nullptr);
  ASSERT_TRUE(synced) << synced.error();
}

// A kill -9 and a start: the process forgets its marks and reopens its
// store; the start reads the marks the killed run left.
void kill_and_start(Scene& scene) {
  scene.store.reset();
  github::forget_unsure_writes();
  scene.store = SqliteRepository::open(scene.env.root() / "merrowin.db").value();
  github::keep_unsure_writes_in(marks_file(scene));
}

std::size_t creates_of(const std::vector<test::GhCall>& calls, const std::string& label) {
  return static_cast<std::size_t>(std::ranges::count_if(
      calls, [&](const test::GhCall& call) { return test::is_issue_create(call) && has_label(call, label); }));
}

// GitHub, as the next listing shows it: the product issue with the body it
// ended with, and no units.
void list_as_github_holds(Scene& scene, const std::string& body) {
  test::FakeGh later(scene.env);
  later.ok({"issue", "list"},
           nlohmann::json::array({{{"number", 200}, {"title", "Kit Case"}, {"body", body}, {"url", ""}}}).dump());
  later.ok({"api", std::string(kIssuePath) + "200/sub_issues"}, "[]");
}

using IssueNumbers = ::testing::Test;

// The user adds "Kit Case" and picks its image before its number is known;
// the number is learned by each door in turn. Right after, the image's body
// edit is the one edit queued (the create is settled), and once the flusher
// has run, issue #200, made once, shows the image, which the store keeps
// through the next sync.
TEST_F(IssueNumbers, ANumberLearnedByAnyDoorQueuesTheChangeMadeMeanwhileAndSettlesTheCreate) {
  for (const Door& door : kDoors) {
    SCOPED_TRACE(door.name);
    Scene scene;
    github::keep_unsure_writes_in(marks_file(scene));
    const Case c = door.learner == Learner::create_answer ? kCases[0] : kCases[1];
    scene.answer_create(c, "mw-product", 200);
    scene.gh.ok({"issue", "edit"}, "");
    scene.gh.ok({"api", std::string(kIssuePath) + "200/sub_issues"}, "[]");
    const Product kit = new_product("p-kit", "Kit Case", std::nullopt);
    store_added_product(*scene.store, kit);
    scene.save_during(
        c, [&] { (void)file_added_product(scene.issues, scene.store.get(), kit); },
        [&] { store_product_image_url(*scene.store, "p-kit", std::string(kImage)); });

    switch (door.learner) {
      case Learner::create_answer:
        break;
      case Learner::look_after_502:
        scene.pass();
        break;
      case Learner::sync_listing:
        run_products_sync(scene);
        break;
      case Learner::start_sync:
        kill_and_start(scene);
        run_products_sync(scene);
        break;
      case Learner::start_retry:
        kill_and_start(scene);
        scene.pass();
        break;
    }

    const std::vector<PendingEdit> queued = scene.store->list_pending_edits().value();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].edit_type, kUpdateProductBody);
    EXPECT_EQ(queued[0].entity_id, "p-kit");
    EXPECT_EQ(scene.store->get_product("p-kit").value()->github_issue_number, 200);
    EXPECT_FALSE(github::is_unsure(github::product_issue_key("p-kit")));

    testing::internal::CaptureStderr();
    scene.flush();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[flusher] Flushed UpdateProductBody for p-kit"), std::string::npos) << log;
    const std::string body = body_on_github(scene.gh.calls(), "mw-product", 200);
    EXPECT_EQ(body, product_issue_body("p-kit", std::string(kImage), std::nullopt));
    EXPECT_EQ(creates_of(scene.gh.calls(), "mw-product"), 1u);

    list_as_github_holds(scene, body);
    run_products_sync(scene);
    EXPECT_EQ(scene.store->get_product("p-kit").value()->image_url, std::string(kImage));
  }
}

// Unit L-5's create was made on GitHub (#201, "Available") but got no
// answer, and the user put the unit on Ada's card meanwhile. The products
// sync finds #201 among #10's sub-issues before the retry: the unit takes its
// number through the door, its create is settled, and the issue is told the
// card.
TEST_F(IssueNumbers, AUnitTheSyncFindsBeforeItsRetryTakesItsNumberThroughTheDoor) {
  Scene scene;
  ASSERT_TRUE(scene.store->upsert_product(Product{.product_id = "p-lens", .name = "Lens", .github_issue_number = 10}));
  ASSERT_TRUE(scene.store->upsert_card(Card{.card_id = "Ada", .recipient_name = "Ada Ames"}));
  ASSERT_TRUE(scene.store->set_card_issue_number("Ada", 31));
  ASSERT_TRUE(add_unit(*scene.store, "p-lens", "L-5"));
  ASSERT_TRUE(queue_unit_issue_create(*scene.store, "p-lens", "L-5", true));
  github::mark_unsure(github::unit_issue_key(10, "p-lens", "L-5"));
  const std::string made = unit_issue_body(scene.store->get_product_unit("p-lens", "L-5").value().value());
  ASSERT_TRUE(assign_unit_to_card(*scene.store, "p-lens", "L-5", "Ada", false));

  const auto lens_row = product_issue_body("p-lens", std::nullopt, std::nullopt);
  scene.gh.ok({"issue", "list"},
              nlohmann::json::array({{{"number", 10}, {"title", "Lens"}, {"body", lens_row}, {"url", ""}}}).dump());
  scene.gh.ok({"api", std::string(kIssuePath) + "10/sub_issues"},
              nlohmann::json::array({{{"number", 201}, {"id", 2010}, {"title", "Lens (L-5)"}, {"body", made}}}).dump());
  scene.gh.ok({"api", std::string(kIssuePath) + "31"}, "{}");
  scene.gh.ok({"issue", "edit"}, "");
  run_products_sync(scene);

  const SerialInstance unit = scene.store->get_product_unit("p-lens", "L-5").value().value();
  EXPECT_EQ(unit.github_issue_number, 201);
  EXPECT_EQ(unit.assigned_card_id, std::string("Ada"));
  std::vector<std::string> unit_edits;
  const std::vector<PendingEdit> queued = scene.store->list_pending_edits().value();
  for (const PendingEdit& edit : queued)
    if (edit.entity_type == kUnitEntity) unit_edits.push_back(edit.edit_type);
  EXPECT_EQ(unit_edits, std::vector<std::string>{std::string(kUpdateUnitState)});
  EXPECT_FALSE(github::is_unsure(github::unit_issue_key(10, "p-lens", "L-5")));

  scene.flush();
  const auto told = github::parse_unit_issue_body(body_on_github(scene.gh.calls(), "mw-product-unit", 201));
  ASSERT_TRUE(told);
  EXPECT_EQ(told->assigned_card_id, std::string("Ada"));
  EXPECT_EQ(creates_of(scene.gh.calls(), "mw-product-unit"), 0u);
}

}  // namespace
}  // namespace mw::actions
