#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/debug_form.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/temp_file.h"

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

// `child_environment` as the NULL-ended array execve takes; the texts live
// as long as this value. With `run_mark`, that entry comes first, in place
// of any the program was given.
struct ChildEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;
  explicit ChildEnvironment(std::optional<std::string> run_mark = std::nullopt) {
    if (run_mark) entries.push_back(std::move(*run_mark));
    for (std::string& entry : child_environment())
      if (!run_mark || !entry.starts_with(kRunVariable) || entry[kRunVariable.size()] != '=')
        entries.push_back(std::move(entry));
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
// With a record file, the set is written there on every change: a run killed
// outright leaves it for the next start.
struct RunningChildren {
  std::mutex mutex;
  std::set<pid_t> groups;
  std::optional<std::filesystem::path> record;
};

// Never destroyed: a detached thread may still wait on a child while the
// process exits.
RunningChildren& running() {
  static auto* const children = new RunningChildren;
  return *children;
}

// A process as /proc/PID/stat shows it: its process group (field 5) and its
// start time in clock ticks since boot (field 22), which tells it from a
// later process given the same number.
struct ProcessStat {
  pid_t group = 0;
  std::uint64_t started = 0;
};

std::optional<ProcessStat> stat_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // The command name, in parentheses, may hold spaces and parentheses.
  const auto name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(line).substr(name_end + 1);
  ProcessStat stat;
  for (int field = 3; field <= 22; ++field) {
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string_view value = rest.substr(0, rest.find(' '));
    rest.remove_prefix(value.size());
    if (field != 5 && field != 22) continue;
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    if (field == 5)
      stat.group = static_cast<pid_t>(number);
    else
      stat.started = number;
  }
  return stat;
}

std::optional<std::uint64_t> start_time_of(pid_t pid) {
  auto stat = stat_of(pid);
  if (!stat) return std::nullopt;
  return stat->started;
}

// "PID-STARTED": this run among all runs of the program, then and later.
// Every child run_process starts carries it as its first variable, and it
// names this run's record file.
const std::string& this_run() {
  static const std::string* const run = [] {
    const pid_t self = ::getpid();
    return new std::string(std::to_string(self) + "-" + std::to_string(start_time_of(self).value_or(0)));
  }();
  return *run;
}

std::string run_mark(std::string_view run) { return std::string(kRunVariable) + "=" + std::string(run); }

// Writes the running set to the record file; the caller holds the mutex. A
// failed write is not worth failing a gh run for: the child still dies with
// the program through its death signal.
void write_record(const RunningChildren& children) {
  if (!children.record) return;
  std::string lines;
  for (const pid_t group : children.groups) lines += std::to_string(group) + '\n';
  (void)write_file_atomically(*children.record, lines);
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
    write_record(running());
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

// Where `program` may be: itself when it holds a "/", else each folder of
// PATH in turn, as execvp looks. Made before the fork, so the child only
// calls execve.
std::vector<std::string> exec_candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string_view folders = path && *path ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (std::size_t begin = 0; begin <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', begin), folders.size());
    const std::string_view folder = folders.substr(begin, end - begin);
    candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program);
    begin = end + 1;
  }
  return candidates;
}

// What the child does between vfork and exec, with values made before it:
// plain system calls only. The child shares the program's memory until it
// execs (a fork would copy the page tables of the whole program and make
// every thread, the UI thread among them, take copy-on-write faults after
// each gh call), and other threads may hold locks.
struct ChildStart {
  int stdin_fd = -1;  // -1: /dev/null
  int stdout_fd = -1;
  int stderr_fd = -1;
  int error_fd = -1;  // where a failed exec writes its errno
  pid_t parent = -1;
  const std::vector<char*>* candidates = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const sigset_t* signal_mask = nullptr;  // the starting thread's, restored before exec
};

// A write to the pipe of a child that may have closed it: SIGPIPE, which
// would end the program, is held back on this thread (where a pipe's SIGPIPE
// goes) and taken, so the write fails with EPIPE instead.
ssize_t write_to_child(int fd, std::string_view data) {
  sigset_t pipe_signal, before;
  ::sigemptyset(&pipe_signal);
  ::sigaddset(&pipe_signal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  sigset_t pending;
  ::sigpending(&pending);
  const bool was_pending = ::sigismember(&pending, SIGPIPE) == 1;
  const ssize_t written = ::write(fd, data.data(), data.size());
  const int error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    const timespec now{};
    while (::sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

bool move_fd(int from, int to) {
  if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
  return ::dup2(from, to) == to;
}

[[noreturn]] void start_child(const ChildStart& start) {
  // The program's handlers must not run in here: every caught signal goes
  // back to its default (the handler table is the child's own) before the
  // signals the parent blocked for the start are let through again.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN || current.sa_handler == SIG_DFL)
      continue;
    struct sigaction reset {};
    reset.sa_handler = SIG_DFL;
    (void)::sigaction(signal, &reset, nullptr);
  }
  (void)::sigprocmask(SIG_SETMASK, start.signal_mask, nullptr);
  int error = ESRCH;
  // Killed with the thread that forked it (which waits for it to end), so a
  // program killed outright takes its child along; a program that died
  // before this line leaves the child with another parent, and it stops here.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != start.parent) {
    (void)!::write(start.error_fd, &error, sizeof error);
    ::_exit(127);
  }
  (void)::setpgid(0, 0);
  const int in = start.stdin_fd >= 0 ? start.stdin_fd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0 || !move_fd(in, STDIN_FILENO) || !move_fd(start.stdout_fd, STDOUT_FILENO) ||
      !move_fd(start.stderr_fd, STDERR_FILENO)) {
    error = errno;
    (void)!::write(start.error_fd, &error, sizeof error);
    ::_exit(127);
  }
  error = ENOENT;
  for (char* candidate : *start.candidates) {
    ::execve(candidate, start.argv, start.envp);
    // As execvp: a folder without the program is passed over, a found one
    // that cannot run is what is reported.
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
  }
  (void)!::write(start.error_fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::expected<ProcessResult, std::string> run_process(const ProcessRequest& request) {
  Pipe in, out, err, exec_error;
  if (!out.open() || !err.open() || !exec_error.open() || (request.stdin_data && !in.open()))
    return std::unexpected(errno_text(errno));

  auto argv = make_argv(request.program, request.args);
  ChildEnvironment child_env(run_mark(this_run()));
  std::vector<std::string> candidates = exec_candidates(request.program);
  std::vector<char*> candidate_pointers;
  for (auto& candidate : candidates) candidate_pointers.push_back(candidate.data());
  sigset_t all_signals, thread_mask;
  ::sigfillset(&all_signals);
  const ChildStart start{.stdin_fd = request.stdin_data ? in.fd[0] : -1,
                         .stdout_fd = out.fd[1],
                         .stderr_fd = err.fd[1],
                         .error_fd = exec_error.fd[1],
                         .parent = ::getpid(),
                         .candidates = &candidate_pointers,
                         .argv = argv.data(),
                         .envp = child_env.data(),
                         .signal_mask = &thread_mask};
  pid_t pid = -1;
  {
    // Entered into the set before a quit could miss it. Its own process
    // group: a time-out or a quit kills whatever it started too.
    std::lock_guard lock(running().mutex);
    // No signal reaches the child before its handlers are reset.
    ::pthread_sigmask(SIG_SETMASK, &all_signals, &thread_mask);
    pid = ::vfork();
    if (pid == 0) start_child(start);
    const int start_errno = errno;
    ::pthread_sigmask(SIG_SETMASK, &thread_mask, nullptr);
    if (pid < 0) return std::unexpected(errno_text(start_errno));
    (void)::setpgid(pid, pid);
    running().groups.insert(pid);
    write_record(running());
  }
  exec_error.close_write();
  int exec_errno = 0;
  ssize_t got = 0;
  while ((got = ::read(exec_error.fd[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  if (got > 0) {
    int ignored = 0;
    forget_and_reap(pid, ignored);
    return std::unexpected(errno_text(exec_errno));
  }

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
        const ssize_t w = write_to_child(in.fd[1], pending_in);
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
  // Killed outright: nothing of them is left for a later start to end.
  if (running().record) {
    std::error_code ignored;
    std::filesystem::remove(*running().record, ignored);
    running().record.reset();
  }
}

namespace {

template <class Number>
std::optional<Number> read_number(std::string_view text) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "PID-STARTED", a run's name (see this_run).
std::optional<std::pair<pid_t, std::uint64_t>> read_run(std::string_view name) {
  const auto split = name.find('-');
  if (split == std::string_view::npos) return std::nullopt;
  auto pid = read_number<pid_t>(name.substr(0, split));
  auto started = read_number<std::uint64_t>(name.substr(split + 1));
  if (!pid || !started || *pid <= 1) return std::nullopt;
  return std::pair{*pid, *started};
}

bool still_running(pid_t pid, std::uint64_t started) {
  const auto now = start_time_of(pid);
  return now && *now == started;
}

// The runs no longer alive that left a record: by the mark their children
// carry, the process groups each recorded.
using DeadRuns = std::map<std::string, std::set<pid_t>, std::less<>>;

// The groups a record names. At most kMaxRecordBytes are read; a record cut
// at the cap keeps only its whole lines.
std::set<pid_t> recorded_groups(const std::filesystem::path& file) {
  std::set<pid_t> groups;
  auto text = read_file_start(file, kMaxRecordBytes);
  if (!text) return groups;
  if (text->size() == kMaxRecordBytes) {
    const std::size_t last = text->rfind('\n');
    text->resize(last == std::string::npos ? 0 : last + 1);
  }
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(line.size() + 1, rest.size()));
    if (const auto group = read_number<pid_t>(line); group && *group > 1) groups.insert(*group);
  }
  return groups;
}

// The first variable of process `pid`'s environment, where run_process puts
// its run's mark (and what the child starts inherits it); none when it
// cannot be read, as for a process of anyone else's.
std::optional<std::string> first_variable(pid_t pid, std::size_t max_bytes) {
  auto head = read_file_start("/proc/" + std::to_string(pid) + "/environ", max_bytes + 1);
  if (!head) return std::nullopt;
  const std::size_t end = head->find('\0');
  if (end == std::string::npos) return std::nullopt;
  head->resize(end);
  return std::move(*head);
}

// Ends every process that carries the mark of a run in `dead`: the children
// those runs started and what those children started in turn (a grandchild
// stays in its parent's group after the parent died by its death signal, and
// nothing but its mark still ties it to the run). A process in a group the
// run recorded takes the group with it: that number cannot name a group of
// anyone else's while one of the run's is in it. No process without such a
// mark is ended, whatever a record names.
void end_marked_processes(const DeadRuns& dead) {
  std::size_t longest = 0;
  for (const auto& [mark, groups] : dead) longest = std::max(longest, mark.size());
  const pid_t self = ::getpid();
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto pid = read_number<pid_t>(entry.path().filename().string());
    if (!pid || *pid <= 1 || *pid == self) continue;
    const auto mark = first_variable(*pid, longest);
    if (!mark) continue;
    const auto run = dead.find(*mark);
    if (run == dead.end()) continue;
    const auto stat = stat_of(*pid);
    ::kill(stat && run->second.contains(stat->group) ? -stat->group : *pid, SIGKILL);
    logf("[process] Ended child {} left running by an earlier run", *pid);
  }
}

}  // namespace

void keep_children_record_in(const std::filesystem::path& folder) {
  if (create_private_folders(folder)) return;
  const std::string& self = this_run();
  DeadRuns dead;
  std::vector<std::filesystem::path> records;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const auto owner = read_run(name);
    if (!owner || !entry.is_regular_file(error)) continue;
    // Another copy of the program, still running, ends its own.
    if (still_running(owner->first, owner->second)) continue;
    dead.emplace(run_mark(name), recorded_groups(entry.path()));
    records.push_back(entry.path());
  }
  if (!dead.empty()) end_marked_processes(dead);
  for (const auto& record : records) std::filesystem::remove(record, error);
  std::lock_guard lock(running().mutex);
  running().record = folder / self;
  write_record(running());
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
