#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/debug_form.h"

extern char** environ;

namespace mw::platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_read() { close_fd(0); }
  void close_write() { close_fd(1); }
  void close_fd(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    close_fd(0);
    close_fd(1);
  }
};

std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The variables of the program's environment that hold a secret. `gh`'s
// own token variables stay: they are what a gh child is for.
constexpr std::array<std::string_view, 1> kSecretVariables = {"SHOPIFY_ACCESS_TOKEN"};

bool holds_secret(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  return std::ranges::find(kSecretVariables, name) != kSecretVariables.end();
}

// `child_environment` as the NULL-ended array posix_spawn takes; the
// texts live as long as this value.
struct ChildEnvironment {
  std::vector<std::string> entries = child_environment();
  std::vector<char*> pointers;
  ChildEnvironment() {
    pointers.reserve(entries.size() + 1);
    for (auto& e : entries) pointers.push_back(e.data());
    pointers.push_back(nullptr);
  }
  char* const* data() { return pointers.data(); }
};

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

// The children run_process waits on, each the leader of its own process
// group. A child leaves the set only after it has ended and before it is
// reaped, so its number can never name another process while it is here.
struct RunningChildren {
  std::mutex mutex;
  std::set<pid_t> groups;
};

// Never destroyed: a detached thread may still wait on a child while the
// process exits.
RunningChildren& running() {
  static auto* const children = new RunningChildren;
  return *children;
}

void forget_and_reap(pid_t pid, int& exit_code) {
  // Wait for the end without reaping, so the number stays this child's
  // while it is taken out of the set.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard lock(running().mutex);
    running().groups.erase(pid);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      exit_code = -1;
      return;
    }
  }
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return decode_status(status);
}

}  // namespace

std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request) {
  Pipe in, out, err;
  if (!out.open() || !err.open() || (request.stdin_data && !in.open())) return std::unexpected(errno_text(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (request.stdin_data) {
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);

  // Its own process group: a time-out or a quit kills whatever it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  auto argv = make_argv(request.program, request.args);
  ChildEnvironment child_env;
  pid_t pid = -1;
  int rc = 0;
  {
    // Entered into the set before a quit could miss it.
    std::lock_guard lock(running().mutex);
    rc = ::posix_spawnp(&pid, request.program.c_str(), &actions, &attributes, argv.data(), child_env.data());
    if (rc == 0) running().groups.insert(pid);
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(errno_text(rc));

  in.close_read();
  out.close_write();
  err.close_write();
  if (in.fd[1] >= 0) ::fcntl(in.fd[1], F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::string_view pending_in = request.stdin_data ? std::string_view(*request.stdin_data) : std::string_view();
  if (request.stdin_data && pending_in.empty()) in.close_write();
  const auto deadline = request.timeout ? std::optional(Clock::now() + *request.timeout) : std::nullopt;

  char buf[65536];
  std::size_t captured = 0;
  while (out.fd[0] >= 0 || err.fd[0] >= 0 || in.fd[1] >= 0) {
    pollfd fds[3];
    int n = 0;
    int which[3];
    if (out.fd[0] >= 0) fds[n] = {out.fd[0], POLLIN, 0}, which[n++] = 1;
    if (err.fd[0] >= 0) fds[n] = {err.fd[0], POLLIN, 0}, which[n++] = 2;
    if (in.fd[1] >= 0) fds[n] = {in.fd[1], POLLOUT, 0}, which[n++] = 0;
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        result.timed_out = true;
        break;
      }
      wait_ms = static_cast<int>(left);
    }
    const int ready = ::poll(fds, static_cast<nfds_t>(n), wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (which[i] == 0) {
        const ssize_t w = ::write(in.fd[1], pending_in.data(), pending_in.size());
        if (w > 0) pending_in.remove_prefix(static_cast<size_t>(w));
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || pending_in.empty()) in.close_write();
        continue;
      }
      Pipe& p = which[i] == 1 ? out : err;
      std::string& sink = which[i] == 1 ? result.stdout_text : result.stderr_text;
      // One byte past the cap is read, so output of exactly the cap passes.
      const std::size_t room = std::min(sizeof buf, kMaxCapturedOutput - captured + 1);
      const ssize_t r = ::read(p.fd[0], buf, room);
      if (r > 0) {
        const std::size_t kept = std::min(static_cast<std::size_t>(r), kMaxCapturedOutput - captured);
        sink.append(buf, kept);
        captured += kept;
        if (kept < static_cast<std::size_t>(r)) {
          result.output_capped = result.timed_out = true;
          break;
        }
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        p.close_read();
      }
    }
    if (result.output_capped) break;
  }
  if (result.timed_out) ::kill(-pid, SIGKILL);
  forget_and_reap(pid, result.exit_code);
  return result;
}

std::vector<std::string> child_environment() {
  std::vector<std::string> entries;
  for (char** e = environ; e && *e; ++e)
    if (!holds_secret(*e)) entries.emplace_back(*e);
  return entries;
}

void kill_running_children() {
  std::lock_guard lock(running().mutex);
  for (const pid_t group : running().groups) ::kill(-group, SIGKILL);
}

std::size_t running_children() {
  std::lock_guard lock(running().mutex);
  return running().groups.size();
}

std::expected<std::optional<int>, std::string> start_process(const std::string& program,
                                                             const std::vector<std::string>& args,
                                                             std::chrono::milliseconds grace) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto argv = make_argv(program, args);
  ChildEnvironment child_env;
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), child_env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(errno_text(rc));

  const auto deadline = Clock::now() + grace;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return std::optional<int>(decode_status(status));
    if (done < 0 && errno != EINTR) return std::optional<int>(-1);
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::thread([pid] { wait_child(pid); }).detach();
  return std::optional<int>();
}

}  // namespace mw::platform
