/*
 * Checks how gh is found, how a call is sorted into read or write and named for messages, and how
 * run_gh ends calls that take too long or answer too much. The kind of a call picks its deadline,
 * and its leading words stand for it in the error and the log. Most of this runs against a fake
 * gh, while the search tests point PATH at a directory without one.
 */
#include "integrations/github/gh_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issues_client.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

TEST_F(GhFixture, FindGhTakesGhFromPathWhateverItsVersionAnswer) {
  // Exit code 3 still counts as found: it is enough that gh could be started.
  gh.fail({"--version"}, "broken", 3);
  EXPECT_EQ(find_gh_binary("/nonexistent/gh"), "gh");
  EXPECT_EQ(gh.calls().at(0).args, std::vector<std::string>{"--version"});
}

TEST(FindGh, FallsBackToTheFixedPathThenToNothing) {
  test::TempEnv env;
  env.set("PATH", env.tmp().string());  // no gh here
  const auto fallback = env.root() / "gh-fallback";
  EXPECT_EQ(find_gh_binary(fallback), std::nullopt);
  // An empty file will do, since the fallback is accepted without being run.
  test::write_text(fallback, "");
  EXPECT_EQ(find_gh_binary(fallback), fallback.string());
}

TEST(FindGh, ClientsWithoutGhReportTheNotFoundText) {
  // With a real gh at that path create() would succeed, and there would be no error to compare.
  if (std::filesystem::exists(kGhFallbackPath)) GTEST_SKIP() << "gh is installed at the fallback path";
  test::TempEnv env;
  env.set("PATH", env.tmp().string());
  EXPECT_EQ(GhIssuesClient::create().error(), "gh CLI binary not found in PATH or /usr/bin/gh");
  EXPECT_EQ(GhCliClient::create().error(), GhCliError::transport("gh CLI binary not found in PATH or /usr/bin/gh"));
}

TEST(RunGh, ReportsAChildThatCannotStart) {
  // A child that cannot start is an error of run_gh itself, not a result with an exit code.
  auto r = run_gh("/nonexistent/gh", {"--version"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("gh exec failed: ")) << r.error();
}

TEST(RunGh, EachCallHasTheDeadlineOfItsKindAndIsNamedByItsLeadingWords) {
  using enum remote::CallKind;
  struct Case {
    std::vector<std::string> args;
    remote::CallKind kind;
    std::string words;
  };
  // An api call is a read unless its method says otherwise, and the method is compared without
  // regard to case. A graphql call is a write when its query starts with "mutation", leading
  // blanks aside. The words stop at the first option, so titles, labels and variables such as
  // "secret text" stay out, and the ellipsis shows that something was cut. "api user" is complete
  // and has none.
  const std::vector<Case> cases = {
      {{"issue", "view", "7", "--repo", "o/r", "--comments"}, Read, "issue view 7 …"},
      {{"issue", "list", "--repo", "o/r", "--label", "mw-card"}, Read, "issue list …"},
      {{"issue", "comment", "7", "--repo", "o/r", "--body-file", "/tmp/x"}, Write, "issue comment 7 …"},
      {{"issue", "create", "--repo", "o/r", "--title", "Ann - Lens"}, Write, "issue create …"},
      {{"issue", "edit", "7", "--repo", "o/r", "--title", "Ann"}, Write, "issue edit 7 …"},
      {{"api", "repos/o/r/issues/7", "--jq", ".id"}, Read, "api repos/o/r/issues/7 …"},
      {{"api", "repos/o/r/issues/7/sub_issues", "--method", "POST", "-F", "sub_issue_id=1"},
       Write,
       "api repos/o/r/issues/7/sub_issues …"},
      {{"api", "--method", "get", "x"}, Read, "api …"},
      {{"api", "graphql", "-f", "query=query($p: ID!) { node(id: $p) { id } }", "-f", "p=PVT"}, Read, "api graphql …"},
      {{"api", "graphql", "-f", "query=  mutation($v: String!) { x }", "-f", "v=secret text"}, Write, "api graphql …"},
      {{"api", "user"}, Read, "api user"},
      {{"--version"}, Read, "…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gh_call_kind(c.args), c.kind) << c.words;
    EXPECT_EQ(gh_call_words(c.args), c.words);
  }
}

TEST_F(GhFixture, ACallPastItsDeadlineIsEndedLoggedByWhatItWasAndFails) {
  // 300 ms for reads and 20 seconds for writes.
  remote::set_test_deadlines(std::chrono::milliseconds(300), std::chrono::seconds(20), std::chrono::seconds(20));
  gh.on({.args_prefix = {"issue", "view"}, .delay_ms = 600000});
  // One second is past the read deadline but well within that of a write, so this call must
  // succeed.
  gh.on({.args_prefix = {"issue", "comment"}, .delay_ms = 1000});
  testing::internal::CaptureStderr();
  const auto started = std::chrono::steady_clock::now();
  auto read = run_gh("gh", {"issue", "view", "7", "--repo", "o/r", "--comments"});
  const auto took = std::chrono::steady_clock::now() - started;
  // A write's own deadline is longer: the same wait ends well within it.
  auto write = run_gh("gh", {"issue", "comment", "7", "--body-file", "/nonexistent"});
  const std::string log = testing::internal::GetCapturedStderr();
  // Undone before the assertions, because a failing ASSERT leaves the test and the short deadlines
  // would stay set for later ones.
  remote::set_test_deadlines({}, {}, {});

  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "gh did not answer within 300 ms: issue view 7 …");
  EXPECT_TRUE(is_deadline_error(read.error()));
  EXPECT_LT(took, std::chrono::seconds(30));  // not the fake's ten minutes
  EXPECT_EQ(log, "gh did not answer within 300 ms: issue view 7 …\n");
  ASSERT_TRUE(write) << write.error();
  EXPECT_TRUE(write->success());
}

TEST_F(GhFixture, AnAnswerPastTheCaptureCapIsEndedAndFailsAsAtADeadline) {
  // The x's alone fill the cap, and the JSON around them puts the answer 11 bytes past it.
  gh.ok({"api", "graphql"}, "{\"data\":\"" + std::string(platform::kMaxCapturedOutput, 'x') + "\"}");
  testing::internal::CaptureStderr();
  auto read = run_gh("gh", {"api", "graphql", "-f", "query=query { viewer { login } }"});
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "gh answered more than 32 MiB: api graphql …");
  // Too long an answer is classed with a missed deadline, so callers handle both the same way.
  EXPECT_TRUE(is_deadline_error(read.error()));
  EXPECT_EQ(log, "gh answered more than 32 MiB: api graphql …\n");
}

}  // namespace
}  // namespace mw::github
