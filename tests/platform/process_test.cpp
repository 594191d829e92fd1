#include "platform/process.h"

#include <gtest/gtest.h>

#include "tests/support/fake_gh_harness.h"

namespace mw::platform {
namespace {

TEST(Process, CapturesLargeOutputOnBothStreamsWithoutDeadlock) {
  // 1 MiB on each stream: more than a pipe holds, so both must be drained together.
  auto r = run_process({"sh", {"-c", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; exit 3"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->stdout_text.size(), 1048576u);
  EXPECT_EQ(r->stderr_text.size(), 1048576u);
}

TEST(Process, FeedsStandardInputAndPassesArgumentsVerbatim) {
  std::string big(300000, 'x');
  auto r = run_process({.program = "sh", .args = {"-c", "wc -c; printf '%s|' \"$0\" \"$1\"", "$(id)", "a b;c"},
                        .stdin_data = big});
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->stdout_text, "300000\n$(id)|a b;c|");
}

TEST(Process, MissingProgramIsAnErrorValueAndTimeoutKills) {
  auto missing = run_process({"merrowin-no-such-program", {}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(missing.error().empty());

  auto slow = run_process({.program = "sleep", .args = {"30"}, .timeout = std::chrono::milliseconds(100)});
  ASSERT_TRUE(slow.has_value());
  EXPECT_TRUE(slow->timed_out);
  EXPECT_FALSE(slow->success());
}

TEST(Process, FakeGhLogsArgumentsAndFilesAndAnswersFromRules) {
  test::TempEnv env;
  test::FakeGh gh(env);
  gh.ok({"issue", "list"}, "[]\n").fail({"issue", "view"}, "HTTP 404: Not Found\n", 1);
  gh.on({.args_prefix = {"api"}, .stdout_text = "first", .times = 1});
  gh.ok({"api"}, "second");
  test::write_text(env.tmp() / "body.txt", "héllo\n");

  auto list = run_process({"gh", {"issue", "list", "--body-file", (env.tmp() / "body.txt").string()}});
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->stdout_text, "[]\n");
  auto view = run_process({"gh", {"issue", "view", "7"}});
  EXPECT_EQ(view->exit_code, 1);
  EXPECT_EQ(view->stderr_text, "HTTP 404: Not Found\n");
  EXPECT_EQ(run_process({"gh", {"api", "x"}})->stdout_text, "first");
  EXPECT_EQ(run_process({"gh", {"api", "x"}})->stdout_text, "second");
  EXPECT_EQ(run_process({"gh", {"auth"}})->exit_code, 1);

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"issue", "list", "--body-file", (env.tmp() / "body.txt").string()}));
  EXPECT_EQ(calls[0].files.at((env.tmp() / "body.txt").string()), "héllo\n");
  EXPECT_EQ(calls[1].args.back(), "7");
}

}  // namespace
}  // namespace mw::platform
