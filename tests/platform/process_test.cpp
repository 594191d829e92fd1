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
#include <sstream>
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

  // A child that leaves its input unread: one that ends first costs the
  // program nothing (no SIGPIPE), and one that hangs is ended at its deadline.
  auto closed = run_process({.program = "sh", .args = {"-c", "exec 0<&-; echo done"}, .stdin_data = big});
  ASSERT_TRUE(closed.has_value());
  EXPECT_TRUE(closed->success());
  EXPECT_EQ(closed->stdout_text, "done\n");
  auto hung =
      run_process({.program = "sleep", .args = {"30"}, .stdin_data = big, .timeout = std::chrono::milliseconds(200)});
  ASSERT_TRUE(hung.has_value());
  EXPECT_TRUE(hung->timed_out);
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

// A process's start time in clock ticks since boot (field 22 of its stat).
std::uint64_t start_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return std::stoull(field);
}

std::string run_name(pid_t pid) { return fmt::format("{}-{}", pid, start_ticks(pid)); }

// A process of the test's own that sleeps in a group of its own, with
// `environment` as all its variables; returned once it runs `sleep`.
pid_t sleeper(const std::vector<std::string>& environment) {
  std::vector<char*> envp;
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  char sleep_name[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep_name, seconds, nullptr};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::execve("/bin/sleep", argv, envp.data());
    ::_exit(127);
  }
  for (int i = 0; i < 500; ++i) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

// A record is local input: it may name any process, or be of any size. Only
// a child that carries the mark of the run that recorded it is ended.
TEST(Process, AStartEndsOnlyTheChildrenOfRunsNoLongerAlive) {
  test::TempEnv env;
  const auto folder = env.data_home() / "running_children";
  // Runs that have ended: their numbers are free, or another process's.
  const auto dead_run = [] {
    const pid_t run = ::fork();
    if (run == 0) ::_exit(0);
    ::waitpid(run, nullptr, 0);
    return fmt::format("{}-{}", run, 1);
  };
  const std::string dead = dead_run();
  const std::string other_dead = dead_run();
  const std::string unrecorded = dead_run();  // ended, and left no record here
  const std::string alive_copy = run_name(::getppid());
  const auto marked = [](const std::string& run) { return std::vector<std::string>{"MERROWIN_RUN=" + run, "A=1"}; };

  struct Case {
    const char* name;
    std::string record;  // the run whose record names the process
    std::vector<std::string> environment;
    bool ended;
    std::string before;  // what the record holds before the process's line
  };
  const Case cases[] = {
      {"left by a dead run", dead, marked(dead), true, ""},
      {"an unrelated process", dead, {"A=1"}, false, ""},
      {"the mark further down", dead, {"A=1", "MERROWIN_RUN=" + dead}, false, ""},
      {"a child of a run without a record", dead, marked(unrecorded), false, ""},
      {"of another copy still running", alive_copy, marked(alive_copy), false, ""},
      // Its mark finds it, not its line in the record.
      {"named past the record's byte cap", other_dead, marked(other_dead), true,
       std::string(kMaxRecordBytes, ' ') + "\n"},
  };
  std::vector<pid_t> children;
  std::map<std::string, std::string> records;
  for (const Case& c : cases) {
    const pid_t child = sleeper(c.environment);
    ASSERT_GT(child, 0);
    children.push_back(child);
    records[c.record] += c.before + fmt::format("{}\n", child);
  }
  for (const auto& [name, lines] : records) test::write_text(folder / name, lines);

  keep_children_record_in(folder);
  // The kills are sent before it returns: once the ended are gone, the rest
  // would be too.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].ended) {
      EXPECT_TRUE(gone_soon(children[i])) << cases[i].name;
    }
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (!cases[i].ended) {
      EXPECT_TRUE(alive(children[i])) << cases[i].name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / dead));
  EXPECT_FALSE(std::filesystem::exists(folder / other_dead));
  EXPECT_TRUE(std::filesystem::exists(folder / alive_copy));
  const std::string self = run_name(::getpid());
  EXPECT_TRUE(std::filesystem::exists(folder / self));
  // This run's children carry its mark first, in place of one it was given.
  env.set("MERROWIN_RUN", alive_copy);
  auto ran = run_process({"sh", {"-c", "cat /proc/$$/environ"}});
  ASSERT_TRUE(ran.has_value());
  EXPECT_TRUE(ran->stdout_text.starts_with("MERROWIN_RUN=" + self + '\0')) << ran->stdout_text;
  EXPECT_FALSE(ran->stdout_text.contains(alive_copy));
  // A quit takes this run's record with it, and the next test writes none.
  kill_running_children();
  EXPECT_FALSE(std::filesystem::exists(folder / self));
  for (const pid_t child : children) end(child);
}

// A run killed outright takes its gh child along by the death signal, but
// not what gh started: that grandchild stays in the dead child's group, named
// by no record, and only the run's mark it inherited ties it to the run.
TEST(Process, AStartEndsTheGrandchildOfAKilledRun) {
  test::TempEnv env;
  const auto folder = env.data_home() / "running_children";
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string run = fmt::format("{}-{}", ended, 1);

  // The gh child: leads its group, starts the grandchild there, and dies.
  int numbers[2];
  ASSERT_EQ(::pipe(numbers), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    ::close(numbers[0]);
    const std::string mark = "MERROWIN_RUN=" + run;
    char* envp[] = {const_cast<char*>(mark.c_str()), const_cast<char*>("A=1"), nullptr};
    char sleep_name[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleep_name, seconds, nullptr};
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execve("/bin/sleep", argv, envp);
      ::_exit(127);
    }
    (void)!::write(numbers[1], &grandchild, sizeof grandchild);
    ::_exit(0);
  }
  ::close(numbers[1]);
  pid_t grandchild = 0;
  ASSERT_EQ(::read(numbers[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  ::close(numbers[0]);
  ::waitpid(child, nullptr, 0);
  for (int i = 0; i < 500; ++i) {
    std::ifstream comm("/proc/" + std::to_string(grandchild) + "/comm");
    std::string name;
    if (std::getline(comm, name) && name == "sleep") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(alive(grandchild));
  // One whose mark only begins like the run's is no child of it.
  const pid_t stranger = sleeper({"MERROWIN_RUN=" + run + "0", "A=1"});
  test::write_text(folder / run, fmt::format("{}\n", child));

  testing::internal::CaptureStderr();
  keep_children_record_in(folder);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(gone_soon(grandchild));
  EXPECT_TRUE(log.contains(fmt::format("[process] Ended child {} left running by an earlier run", grandchild))) << log;
  EXPECT_TRUE(alive(stranger));
  EXPECT_FALSE(std::filesystem::exists(folder / run));
  kill_running_children();
  end(stranger);
  if (alive(grandchild)) ::kill(grandchild, SIGKILL);
}

TEST(Process, FakeGhLogsArgumentsAndFilesAndAnswersFromRules) {
  test::TempEnv env;
  test::FakeGh gh(env);
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = "matched", .contains = {"name=Ada"}});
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

  // A request on standard input is logged as the file "-", and its fields
  // match a rule as a file's do.
  EXPECT_EQ(run_process({.program = "gh",
                         .args = {"api", "graphql", "--input", "-"},
                         .stdin_data = R"({"variables": {"name": "Ada"}})"})
                ->stdout_text,
            "matched");

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].args,
            (std::vector<std::string>{"issue", "list", "--body-file", (env.tmp() / "body.txt").string()}));
  EXPECT_EQ(calls[0].files.at((env.tmp() / "body.txt").string()), "héllo\n");
  EXPECT_EQ(calls[1].args.back(), "7");
  EXPECT_EQ(calls[5].files, (std::map<std::string, std::string>{{"-", R"({"variables": {"name": "Ada"}})"}}));
  EXPECT_EQ(calls[5].input_fields, std::vector<std::string>{"name=Ada"});
}

}  // namespace
}  // namespace mw::platform
