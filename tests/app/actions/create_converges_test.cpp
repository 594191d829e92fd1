// A product's or a unit's issue create held on GitHub, or made by GitHub but
// answered 502, while the user changes the row: once the number is known the
// create converges, and GitHub ends with what the store holds. The real
// sequence (the worker's first try, the user's save, the flusher's passes)
// against a store file and the fake gh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/actions/product_actions.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/unit_actions.h"
#include "app/actions/unit_issues.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "service/db/repository.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::actions {
namespace {

constexpr std::string_view kIssuePath = "repos/Harbrook/lumet-dispatch/issues/";
constexpr int kHoldMs = 1500;

// How the create meets GitHub while the user saves.
enum class Create {
  held,      // answered late: the save lands while it runs
  taken502,  // made, yet answered 502: the save lands before the retry finds it
};

struct Case {
  const char* name;
  Create create;
};
constexpr Case kCases[] = {{"create held", Create::held}, {"create taken, answered 502", Create::taken502}};

bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

bool has_label(const test::GhCall& call, const std::string& label) {
  return std::ranges::find(call.input_fields, "labels=" + label) != call.input_fields.end();
}

// The body issue `number` of `label` ends with on GitHub: the one its create
// sent, then each body edit of it in turn.
std::string body_on_github(const std::vector<test::GhCall>& calls, const std::string& label, std::uint64_t number) {
  std::string body;
  const std::vector<std::string> edit = {"issue", "edit", std::to_string(number)};
  for (const test::GhCall& call : calls) {
    if (test::is_issue_create(call) && has_label(call, label)) body = test::input_field(call, "body");
    if (call.args.size() >= edit.size() && std::equal(edit.begin(), edit.end(), call.args.begin()))
      body = call.files.contains("-") ? call.files.at("-") : "";
  }
  return body;
}

// One case's world: its own folders, store file, fake gh and unsure marks.
struct Scene {
  Scene() { store = SqliteRepository::open(env.root() / "merrowin.db").value(); }
  ~Scene() { github::forget_unsure_writes(); }

  // The create of `label` as the case has it, made as issue `number` (REST id
  // number * 10), with the answers the retry's look needs.
  void answer_create(const Case& c, const std::string& label, std::uint64_t number) {
    const std::string issue = std::string(kIssuePath) + std::to_string(number);
    if (c.create == Create::held) {
      gh.on({.args_prefix = test::kIssueCreate,
             .stdout_text = test::created_issue(number, number * 10),
             .contains = {"labels=" + label},
             .delay_ms = kHoldMs});
    } else {
      gh.on({.args_prefix = test::kIssueCreate,
             .stderr_text = "gh: HTTP 502: Bad Gateway",
             .exit_code = 1,
             .contains = {"labels=" + label},
             .times = 1,
             .makes_issue = number});
      gh.on({.args_prefix = {"issue", "list"}, .lists_made_issues = true});
      gh.ok({"api", issue}, std::to_string(number * 10) + "\n");
    }
  }

  // The user's save: while the held create runs, or once the create was
  // answered 502.
  void save_during(const Case& c, const std::function<void()>& create, const std::function<void()>& save) {
    if (c.create == Create::taken502) {
      create();
      save();
      return;
    }
    std::thread running(create);
    EXPECT_TRUE(eventually([&] { return !gh.calls().empty(); }));
    save();
    running.join();
  }

  // The flusher's passes once any back-off is over: the create's retry, then
  // what its convergence queued.
  void flush() {
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<PendingEdit> waiting = store->list_pending_edits().value();
      for (const PendingEdit& edit : waiting)
        if (edit.retry_count > 0) {
          ASSERT_TRUE(store->record_pending_edit_failure(edit.id, "0"));
        }
      flush_pending_edits(*store, **issues);
    }
    EXPECT_TRUE(store->list_pending_edits()->empty());
  }

  test::TempEnv env;
  test::FakeGh gh{env};
  std::shared_ptr<SqliteRepository> store;
  const github::SharedIssuesClient issues = std::make_shared<const github::GhIssuesClient>("gh");
};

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
