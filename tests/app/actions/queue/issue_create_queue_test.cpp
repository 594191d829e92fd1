// A product and a unit made while GitHub refuses issue creates: both creates
// wait in the queue, survive a restart, and reach GitHub once each when it
// answers again, against a real store file and the fake gh.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/actions/product_actions.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/unit_actions.h"
#include "app/actions/unit_issues.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "integrations/http/deadlines.h"
#include "service/db/repository.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::actions {
namespace {

// Ends in a slash so that an issue number can be appended directly, as the listed issue 200 does
// below.
constexpr std::string_view kIssues = "https://github.com/Harbrook/lumet-dispatch/issues/";

// The issue creates of one label from call `from` on.
int creations(const std::vector<test::GhCall>& calls, const std::string& label, std::size_t from) {
  int count = 0;
  for (std::size_t i = from; i < calls.size(); ++i) {
    const test::GhCall& call = calls[i];
    // The comparison is with the whole field, so a count for mw-product leaves out creates
    // labelled mw-product-unit. The bool adds 1 for a match and 0 otherwise.
    count += test::is_issue_create(call) &&
             std::ranges::find(call.input_fields, "labels=" + label) != call.input_fields.end();
  }
  return count;
}

TEST(IssueCreateQueue, AProductAndAUnitMadeWhileCreatesFailGetOneIssueEachAfterARestart) {
  struct Case {
    const char* name;
    bool taken_by_github;  // the refused create was made all the same, its answer lost
  };
  // A refusal is a definite answer that nothing was made. A lost answer leaves that open, so a
  // blind retry could make a second issue. Each case gets its own environment, store file and
  // marks file.
  for (const Case c : {Case{"refused", false}, Case{"taken, answer lost", true}}) {
    SCOPED_TRACE(c.name);
    test::TempEnv env;
    const auto file = env.root() / "merrowin.db";
    const auto marks = env.root() / "unsure_writes.txt";
    github::keep_unsure_writes_in(marks);
    const Product kit = new_product("p-kit", "Kit Case", std::nullopt);
    std::atomic<int> warnings = 0;
    std::size_t refused_calls = 0;
    {
      // The block bounds the first run: the fake gh and this block's handles on the store go at
      // its end, before the same file is opened again as the restarted store.
      test::FakeGh refusing(env);
      if (c.taken_by_github)
        refusing.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(200), .delay_ms = 5000});
      else
        refusing.fail(test::kIssueCreate, "HTTP 422: Validation Failed\n");
      // In the lost-answer case gh needs 5000 ms against a 300 ms deadline, so the call is given
      // up long before issue 200 is reported. The refusal has no such delay set.
      remote::set_test_deadlines(std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                                 std::chrono::milliseconds(300));
      auto before = SqliteRepository::open(file);
      ASSERT_TRUE(before);
      const std::shared_ptr<SqliteRepository> store = *before;
      const github::SharedIssuesClient issues = std::make_shared<const github::GhIssuesClient>("gh");
      store_added_product(*store, kit);
      // False means that no issue was filed in this call. The product row is already stored by
      // then, which is why the unit can be added to it next.
      EXPECT_FALSE(file_added_product(issues, store.get(), kit));
      ASSERT_TRUE(add_unit(*store, "p-kit", "L-2"));
      // The product is read back from the store and still has no issue number, so the unit has no
      // parent issue to go under. The callback is expected to run once for it.
      start_unit_sub_issue(store, github::found_issues_client(issues), store->get_product("p-kit").value().value(),
                           "L-2", {.tag = "[t]", .no_product_issue = "has none"}, [&] { ++warnings; });
      // The deadlines are set globally, so the 300 ms must not last into the flush after the
      // restart or into the next case.
      remote::set_test_deadlines({}, {}, {});
      EXPECT_EQ(store->list_pending_edits()->size(), 2u);
      refused_calls = refusing.calls().size();
    }
    EXPECT_EQ(warnings, 1);

    // The restart: the store and the unsure marks read again from their files.
    github::forget_unsure_writes();
    github::keep_unsure_writes_in(marks);
    auto after = SqliteRepository::open(file);
    ASSERT_TRUE(after);
    SqliteRepository& restarted = **after;
    test::FakeGh working(env);
    // Stands for the issue GitHub made although its answer was lost. Its body comes from the same
    // builder, with the same product id, so the flush can recognise it as the product's own.
    const nlohmann::json made = {{"number", 200},
                                 {"title", "Kit Case"},
                                 {"body", product_issue_body("p-kit", std::nullopt, std::nullopt)},
                                 {"url", std::string(kIssues) + "200"}};
    // The list holds issue 200 only in the lost-answer case. After a plain refusal it is empty, so
    // nothing can be adopted and a create is needed.
    working.on({.args_prefix = {"issue", "list"},
                .stdout_text = (c.taken_by_github ? nlohmann::json::array({made}) : nlohmann::json::array()).dump(),
                .contains = {"mw-product"}});
    // The two creates answer with different numbers, 200 here and 201 for the unit, so the numbers
    // stored at the end show which issue went to which row.
    working.on({.args_prefix = test::kIssueCreate,
                .stdout_text = test::created_issue(200),
                .contains = {"labels=mw-product"}});
    working.on({.args_prefix = test::kIssueCreate,
                .stdout_text = test::created_issue(201),
                .contains = {"labels=mw-product-unit"}});
    working.ok({"api"}, "9002\n");
    const github::GhIssuesClient issues("gh");
    // Both passes run after the first try's back-off.
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<PendingEdit> waiting = restarted.list_pending_edits().value();
      // Time "0" puts the last failure far in the past, so the back-off is over without the test
      // having to wait. The list is read afresh in each pass, and a pass with nothing waiting
      // marks nothing.
      for (const PendingEdit& edit : waiting) ASSERT_TRUE(restarted.record_pending_edit_failure(edit.id, "0"));
      flush_pending_edits(restarted, issues);
    }
    EXPECT_TRUE(restarted.list_pending_edits()->empty());
    EXPECT_EQ(restarted.get_product("p-kit").value()->github_issue_number, 200);
    EXPECT_EQ(restarted.get_product_unit("p-kit", "L-2").value()->github_issue_number, 201);
    // One issue each: the product's made before the restart is taken, not
    // made again.
    const auto calls = working.calls();
    // The sum is 0 + 1 when the lost create had already made the issue and 1 + 0 when it was
    // refused. A 2 would mean a duplicate.
    EXPECT_EQ(creations(calls, "mw-product", refused_calls) + (c.taken_by_github ? 1 : 0), 1);
    EXPECT_EQ(creations(calls, "mw-product-unit", 0), 1);
    // The marks are process-wide state, so they are dropped before the next case or test starts.
    github::forget_unsure_writes();
  }
}

// A unit put on a card while its issue create waits in the queue, or while
// the create is on its way: the unit's issue ends with the state and card
// the store holds, whether the create carries them or an edit follows it.
TEST(IssueCreateQueue, AUnitChangedWhileItsCreateIsQueuedReachesGitHubAsStored) {
  for (const bool during_create : {false, true}) {
    SCOPED_TRACE(during_create ? "changed while the create is under way" : "changed while the create waits");
    test::TempEnv env;
    github::keep_unsure_writes_in(env.root() / "unsure_writes.txt");
    const std::shared_ptr<SqliteRepository> store = SqliteRepository::open(env.root() / "merrowin.db").value();
    // This product already has issue 10, so here the unit's create gets as far as gh and is
    // refused there, unlike in the test above.
    ASSERT_TRUE(store->upsert_product(Product{.product_id = "p-lens", .name = "Lens", .github_issue_number = 10}));
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "Ada", .shipment_status = "In Transit"}));
    ASSERT_TRUE(store->set_card_issue_number("Ada", 31));
    ASSERT_TRUE(add_unit(*store, "p-lens", "L-5"));
    {
      test::FakeGh refusing(env);
      refusing.fail(test::kIssueCreate, "HTTP 422: Validation Failed\n");
      const github::SharedIssuesClient issues = std::make_shared<const github::GhIssuesClient>("gh");
      // The callback writes this through a reference, possibly from another thread, so it is
      // atomic, and the wait below keeps the block open until the callback has run.
      std::atomic<bool> left = false;
      start_unit_sub_issue(store, github::found_issues_client(issues), store->get_product("p-lens").value().value(),
                           "L-5", {.tag = "[t]", .no_product_issue = "has none"}, [&] { left = true; });
      // A limit on the steady clock makes a callback that never comes fail the test after 10
      // seconds instead of hanging it.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!left && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_TRUE(left);
    }
    test::FakeGh working(env);
    // The 1500 ms hold the create open long enough for the assignment to reach the store before
    // the answer does.
    working.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(200), .delay_ms = 1500});
    working.ok({"issue", "list"}, "[]");
    working.ok({"api"}, "9002\n");
    working.ok({"issue", "edit"}, "");  // the card's issue
    const github::GhIssuesClient issues("gh");
    // A failed ASSERT returns only from this lambda. The test body goes on to the join, whereas
    // leaving it with the thread still joinable would end the process.
    const auto assign = [&] { ASSERT_TRUE(assign_unit_to_card(*store, "p-lens", "L-5", "Ada", false)); };
    if (!during_create) assign();
    // Read after the early assignment, so that edits it may have queued are made due along with
    // the create.
    const std::vector<PendingEdit> waiting = store->list_pending_edits().value();
    for (const PendingEdit& edit : waiting) ASSERT_TRUE(store->record_pending_edit_failure(edit.id, "0"));
    std::thread flusher([&] { flush_pending_edits(*store, issues); });
    if (during_create) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // Any logged call shows that the flush has begun. Polling every 5 ms notices it well within
      // the create's 1500 ms.
      while (working.calls().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      assign();
    }
    // From here on the store and the call log are no longer changed by the flush, so the checks
    // read a settled state.
    flusher.join();

    const SerialInstance unit = store->get_product_unit("p-lens", "L-5").value().value();
    ASSERT_EQ(unit.github_issue_number, 200);
    ASSERT_EQ(unit.assigned_card_id, std::string("Ada"));
    // What GitHub is last told of the unit: the create's body, or the edit
    // queued behind it.
    std::string last_body;
    // The log is walked in order, so the last matching create wins.
    for (const test::GhCall& call : working.calls())
      if (test::is_issue_create(call) &&
          std::ranges::find(call.input_fields, std::string("labels=mw-product-unit")) != call.input_fields.end())
        last_body = test::input_field(call, "body");
    const std::vector<PendingEdit> after = store->list_pending_edits().value();
    // No further flush runs, so an edit still queued is what GitHub would hear next, and its body
    // replaces the create's. Edits of other kinds give a null pointer and are passed over.
    for (const PendingEdit& edit : after) {
      auto queued = read_queued_edit(edit.edit_type, edit.payload);
      ASSERT_TRUE(queued);
      if (const auto* state = std::get_if<UpdateUnitState>(&*queued)) {
        // An edit queued during the create must carry the number which that create returned, or it
        // would change some other issue.
        EXPECT_EQ(state->issue_number, 200);
        last_body = state->body;
      }
    }
    // The body is parsed back and compared by field, so the check does not depend on its wording.
    // A body that cannot be parsed is printed with the failure.
    const auto told = github::parse_unit_issue_body(last_body);
    ASSERT_TRUE(told) << last_body;
    EXPECT_EQ(told->state, unit.state);
    EXPECT_EQ(told->assigned_card_id, unit.assigned_card_id);
    github::forget_unsure_writes();
  }
}

}  // namespace
}  // namespace mw::actions
