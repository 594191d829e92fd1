// A product's or a unit's issue create held on GitHub, or made by GitHub but
// answered 502, while the user changes the row: once the number is known the
// create converges, and GitHub ends with what the store holds. The real
// sequence (the worker's first try, the user's save, the flusher's passes)
// against a store file and the fake gh.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/actions/product_actions.h"
#include "app/actions/unit_actions.h"
#include "app/actions/unit_issues.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "tests/app/actions/queue/create_scene.h"

namespace mw::actions {
namespace {

using namespace test_scene;

using CreateConverges = ::testing::Test;

// The user adds "Kit Case" and picks its image while its issue create runs
// or after it was answered 502: the issue ends with the image.
TEST_F(CreateConverges, AProductsImagePickedDuringItsCreateReachesItsIssue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    test::FakeGh& gh = scene.gh;
    const std::shared_ptr<SqliteRepository>& store = scene.store;
    const std::string image = "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/kit.jpg";
    scene.answer_create(c, "mw-product", 200);
    gh.ok({"issue", "edit"}, "");
    const Product kit = new_product("p-kit", "Kit Case", std::nullopt);
    store_added_product(*store, kit);

    bool filed = false;
    scene.save_during(
        c, [&] { filed = file_added_product(scene.issues, store.get(), kit).has_value(); },
        [&] { store_product_image_url(*store, "p-kit", image); });
    EXPECT_EQ(filed, c.create == Create::held);
    scene.flush();

    const Product stored = store->get_product("p-kit").value().value();
    EXPECT_EQ(stored.github_issue_number, 200);
    EXPECT_EQ(stored.image_url, image);
    EXPECT_EQ(body_on_github(gh.calls(), "mw-product", 200), product_issue_body("p-kit", image, std::nullopt));
  }
}

// Unit L-5's create runs, or was answered 502 after GitHub made it "Available";
// the user puts the unit on Ada's card meanwhile: the issue ends with the
// unit on the card, as stored.
TEST_F(CreateConverges, AUnitPutOnACardDuringItsCreateReachesItsIssue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    test::FakeGh& gh = scene.gh;
    const std::shared_ptr<SqliteRepository>& store = scene.store;
    ASSERT_TRUE(store->upsert_product(Product{.product_id = "p-lens", .name = "Lens", .github_issue_number = 10}));
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "Ada", .recipient_name = "Ada Ames"}));
    ASSERT_TRUE(store->set_card_issue_number("Ada", 31));
    ASSERT_TRUE(add_unit(*store, "p-lens", "L-5"));
    scene.answer_create(c, "mw-product-unit", 201);
    gh.ok({"api", std::string(kIssuePath) + "10/sub_issues"}, "[]");
    gh.ok({"api", std::string(kIssuePath) + "31"}, "{}");  // the card's title
    gh.ok({"issue", "edit"}, "");

    std::atomic<bool> left_queued = false;
    scene.save_during(
        c,
        [&] {
          start_unit_sub_issue(store, github::found_issues_client(scene.issues),
                               store->get_product("p-lens").value().value(), "L-5",
                               {.tag = "[t]", .no_product_issue = "has none"}, [&] { left_queued = true; });
          if (c.create == Create::taken502) {
            EXPECT_TRUE(eventually([&] { return left_queued.load(); }));
          }
        },
        [&] { EXPECT_TRUE(assign_unit_to_card(*store, "p-lens", "L-5", "Ada", false)); });
    ASSERT_TRUE(eventually([&] {
      return c.create == Create::taken502 || store->get_product_unit("p-lens", "L-5").value()->github_issue_number;
    }));
    scene.flush();

    const SerialInstance unit = store->get_product_unit("p-lens", "L-5").value().value();
    EXPECT_EQ(unit.github_issue_number, 201);
    EXPECT_EQ(unit.assigned_card_id, std::string("Ada"));
    const auto told = github::parse_unit_issue_body(body_on_github(gh.calls(), "mw-product-unit", 201));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->state, unit.state);
    EXPECT_EQ(told->assigned_card_id, unit.assigned_card_id);
  }
}

}  // namespace
}  // namespace mw::actions
