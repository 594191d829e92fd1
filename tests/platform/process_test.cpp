#include "platform/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>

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
  auto r = run_process(
      {.program = "sh", .args = {"-c", "wc -c; printf '%s|' \"$0\" \"$1\"", "$(id)", "a b;c"}, .stdin_data = big});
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

// Running and not a zombie waiting for a parent that never reaps it.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto state = line.rfind(") ");
  return state != std::string::npos && line[state + 2] != 'Z';
}

bool gone_soon(pid_t pid) {
  for (int i = 0; i < 100 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !alive(pid);
}

TEST(Process, ATimeOutAndAQuitEndTheChildsWholeProcessGroup) {
  test::TempEnv env;
  // The child starts a grandchild that holds the output pipe open and
  // writes down its number: only killing the group ends both.
  const auto grandchild = [&](const std::string& name) {
    return ProcessRequest{.program = "sh",
                          .args = {"-c", "sleep 30 & echo $! > \"$0\"; wait", (env.tmp() / name).string()}};
  };
  const auto written_pid = [&](const std::string& name) {
    std::ifstream in(env.tmp() / name);
    pid_t pid = 0;
    in >> pid;
    return pid;
  };

  ProcessRequest timed = grandchild("timed");
  timed.timeout = std::chrono::seconds(2);
  auto r = run_process(timed);
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->timed_out);
  ASSERT_GT(written_pid("timed"), 0);
  EXPECT_TRUE(gone_soon(written_pid("timed")));
  EXPECT_EQ(running_children(), 0u);

  // Without a deadline, the way out of the program ends it.
  auto waiting = std::async(std::launch::async, [&] { return run_process(grandchild("quit")); });
  for (int i = 0; i < 500 && written_pid("quit") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(running_children(), 1u);
  ASSERT_GT(written_pid("quit"), 0);
  kill_running_children();
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto killed = waiting.get();
  ASSERT_TRUE(killed.has_value());
  EXPECT_EQ(killed->exit_code, -1);
  EXPECT_TRUE(gone_soon(written_pid("quit")));
  EXPECT_EQ(running_children(), 0u);
}

TEST(Process, OutputPastTheCapEndsTheChildsGroupAndFailsAsAtADeadline) {
  test::TempEnv env;
  const auto pid_file = env.tmp() / "grandchild";
  // Endless output on standard error, while a grandchild holds the pipes open.
  auto r =
      run_process({.program = "sh",
                   .args = {"-c", "sleep 30 & echo $! > \"$0\"; echo start; exec cat /dev/zero >&2", pid_file.string()},
                   .timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->output_capped);
  EXPECT_TRUE(r->timed_out);
  EXPECT_FALSE(r->success());
  // Both streams count towards the one cap.
  EXPECT_EQ(r->stdout_text, "start\n");
  EXPECT_EQ(r->stdout_text.size() + r->stderr_text.size(), kMaxCapturedOutput);
  pid_t grandchild = 0;
  std::ifstream(pid_file) >> grandchild;
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(gone_soon(grandchild));
  EXPECT_EQ(running_children(), 0u);

  // Output of exactly the cap is an ordinary answer.
  auto full = run_process({"sh", {"-c", "head -c 33554432 /dev/zero"}});
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE(full->success());
  EXPECT_FALSE(full->output_capped);
  EXPECT_EQ(full->stdout_text.size(), kMaxCapturedOutput);
}

TEST(Process, ChildrenGetTheEnvironmentWithoutTheShopifyToken) {
  test::TempEnv env;
  env.set("SHOPIFY_ACCESS_TOKEN", "shpat_secret");
  env.set("SHOPIFY_SHOP_DOMAIN", "s1.example");
  env.set("GH_TOKEN", "gho_for_gh");
  const auto listed = env.tmp() / "started.env";

  auto ran = run_process({"env", {}});
  ASSERT_TRUE(ran.has_value());
  auto started = start_process("sh", {"-c", "env > \"$0\"", listed.string()}, std::chrono::seconds(10));
  ASSERT_TRUE(started.has_value());
  ASSERT_EQ(*started, std::optional<int>(0));

  for (const std::string& environment : {ran->stdout_text, test::read_text(listed)}) {
    EXPECT_FALSE(environment.contains("shpat_secret"));
    EXPECT_FALSE(environment.contains("SHOPIFY_ACCESS_TOKEN"));
    EXPECT_TRUE(environment.contains("SHOPIFY_SHOP_DOMAIN=s1.example\n"));
    EXPECT_TRUE(environment.contains("GH_TOKEN=gho_for_gh\n"));
  }
}

// A process of the test's own that sleeps, leading its own group or not.
pid_t sleeper(bool own_group) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (own_group) ::setpgid(0, 0);
    ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

void end(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(Process, AChildNeverOutlivesAProgramKilledOutright) {
  test::TempEnv env;
  test::FakeGh gh(env);
  // gh holds its answer well past the kill.
  gh.on({.args_prefix = {"issue", "comment"}, .delay_ms = 20000});
  const pid_t program = ::fork();
  if (program == 0) {
    (void)run_process({"gh", {"issue", "comment", "71"}});
    ::_exit(0);
  }
  std::vector<test::GhCall> calls;
  for (int i = 0; i < 500 && (calls = gh.calls()).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(calls.size(), 1u);
  end(program);
  EXPECT_TRUE(gone_soon(static_cast<pid_t>(calls[0].pid)));
}

TEST(Process, AStartEndsOnlyTheChildrenOfRunsNoLongerAlive) {
  test::TempEnv env;
  const auto folder = env.data_home() / "running_children";
  const auto started = [](pid_t pid) { return process_start_time(pid).value_or(0); };
  // A run that has ended: its number is free, or another process's.
  const pid_t dead_run = ::fork();
  if (dead_run == 0) ::_exit(0);
  ::waitpid(dead_run, nullptr, 0);
  const std::string dead_record = fmt::format("{}-{}", dead_run, 1);

  struct Case {
    const char* name;
    std::string record;  // the run that recorded the child
    bool right_start;    // the child's start time as recorded
    bool ended;
  };
  const Case cases[] = {
      {"left by a dead run", dead_record, true, true},
      {"number reused by another process", dead_record, false, false},
      {"of another copy still running", fmt::format("{}-{}", ::getppid(), started(::getppid())), true, false},
  };
  std::vector<pid_t> children;
  std::map<std::string, std::string> records;
  for (const Case& c : cases) {
    const pid_t child = sleeper(true);
    ASSERT_GT(child, 0);
    for (int i = 0; i < 100 && !process_start_time(child); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    children.push_back(child);
    records[c.record] += fmt::format("{} {}\n", child, started(child) + (c.right_start ? 0 : 1));
  }
  for (const auto& [name, lines] : records) test::write_text(folder / name, lines);

  keep_children_record_in(folder);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(gone_soon(children[i]), cases[i].ended);
  }
  EXPECT_FALSE(std::filesystem::exists(folder / dead_record));
  EXPECT_TRUE(std::filesystem::exists(folder / cases[2].record));
  EXPECT_TRUE(std::filesystem::exists(folder / fmt::format("{}-{}", ::getpid(), started(::getpid()))));
  // A quit takes this run's record with it, and the next test writes none.
  kill_running_children();
  EXPECT_FALSE(std::filesystem::exists(folder / fmt::format("{}-{}", ::getpid(), started(::getpid()))));
  for (const pid_t child : children) end(child);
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
  EXPECT_EQ(calls[0].args,
            (std::vector<std::string>{"issue", "list", "--body-file", (env.tmp() / "body.txt").string()}));
  EXPECT_EQ(calls[0].files.at((env.tmp() / "body.txt").string()), "héllo\n");
  EXPECT_EQ(calls[1].args.back(), "7");
}

}  // namespace
}  // namespace mw::platform
