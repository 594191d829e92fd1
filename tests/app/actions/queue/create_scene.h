#pragma once
// An issue create that meets GitHub as a test asks (held, or made yet answered
// 502) while the user saves the row, and what GitHub ends with: one world per
// case, with its own folders, store file, fake gh and unsure marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/actions/queue/pending_edit_flusher.h"
#include "integrations/github/unsure_writes.h"
#include "service/db/repository.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::actions::test_scene {

inline constexpr std::string_view kIssuePath = "repos/Harbrook/lumet-dispatch/issues/";
inline constexpr int kHoldMs = 1500;

// How the create meets GitHub while the user saves.
enum class Create {
  held,      // answered late: the save lands while it runs
  taken502,  // made, yet answered 502: the save lands before the retry finds it
};

struct Case {
  const char* name;
  Create create;
};
inline constexpr Case kCases[] = {{"create held", Create::held}, {"create taken, answered 502", Create::taken502}};

inline bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

inline bool has_label(const test::GhCall& call, const std::string& label) {
  return std::ranges::find(call.input_fields, "labels=" + label) != call.input_fields.end();
}

// The body issue `number` of `label` ends with on GitHub: the one its create
// sent, then each body edit of it in turn.
inline std::string body_on_github(const std::vector<test::GhCall>& calls, const std::string& label,
                                  std::uint64_t number) {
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

  // One flusher pass once any back-off is over.
  void pass() {
    const std::vector<PendingEdit> waiting = store->list_pending_edits().value();
    for (const PendingEdit& edit : waiting)
      if (edit.retry_count > 0) {
        ASSERT_TRUE(store->record_pending_edit_failure(edit.id, "0"));
      }
    flush_pending_edits(*store, **issues);
  }

  // The flusher's passes once any back-off is over: the create's retry, then
  // what its convergence queued.
  void flush() {
    for (int n = 0; n < 2; ++n) pass();
    EXPECT_TRUE(store->list_pending_edits()->empty());
  }

  test::TempEnv env;
  test::FakeGh gh{env};
  std::shared_ptr<SqliteRepository> store;
  const github::SharedIssuesClient issues = std::make_shared<const github::GhIssuesClient>("gh");
};

}  // namespace mw::actions::test_scene
