/*
 * Spawns the program as a child process and follows it through its pid, its log file and its HTTP
 * port. start() chooses the port and sets the environment before spawning; the waiting methods
 * then poll until a deadline. wait_exit() is the one place that collects the child and stores its
 * exit code, after which the other methods no longer signal the pid, since the system may give it
 * to another process.
 */
#include "tests/support/program_runner.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

// Handed to posix_spawn, so the child gets the environment as it stands at that moment.
extern char** environ;

namespace mw::test {

// Binding to port 0 lets the kernel pick a port, which getsockname then reads back. Returns 0 when
// either call fails.
int free_local_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    // The port is in network byte order: without the swap, 8080 (0x1F90) would read as 36895
    // (0x901F) on a little-endian machine.
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

ProgramRunner::ProgramRunner(TempEnv& env, std::filesystem::path program)
    : env_(env), program_(std::move(program)), stderr_path_(env.root() / "program-stderr.log") {}

ProgramRunner::~ProgramRunner() {
  if (running()) stop();
}

bool ProgramRunner::start() {
  port_ = free_local_port();
  env_.set("SNAGROVE_PORT", std::to_string(port_));
  env_.set("QT_QPA_PLATFORM", "offscreen");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Truncating keeps text from an earlier log from satisfying wait_for_log().
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string program = program_.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

std::optional<int> ProgramRunner::wait_exit(std::chrono::milliseconds timeout) {
  // A child can be collected only once, so later calls must answer from the stored code.
  if (exit_code_) return exit_code_;
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return exit_code_;
    }
    // Checked after waitpid, so even a zero timeout looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ProgramRunner::send(int signal) const {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, signal);
}

// Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended but was
// not yet collected by wait_exit() still counts as running.
bool ProgramRunner::running() const { return pid_ > 0 && !exit_code_ && ::kill(pid_, 0) == 0; }

int ProgramRunner::stop(std::chrono::milliseconds timeout) {
  if (exit_code_) return *exit_code_;
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  if (auto code = wait_exit(timeout)) return *code;
  ::kill(pid_, SIGKILL);
  // Collects the killed child so that no zombie stays behind; the result is -1 either way.
  wait_exit(std::chrono::seconds(5));
  return -1;
}

std::string ProgramRunner::stderr_text() const { return read_text(stderr_path_); }

bool ProgramRunner::wait_for_log(const std::string& needle, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole file is read again on each pass, so a needle written in two pieces is still found.
    if (stderr_text().find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

bool ProgramRunner::wait_for_bridge(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto cli = client();
    cli.set_connection_timeout(std::chrono::milliseconds(200));
    // A refused connection gives an empty result, which is normal while the program starts up, so
    // the loop tries again.
    if (auto res = cli.Get("/api/debug/health"); res && res->status == 200) return true;
    if (!running()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

httplib::Client ProgramRunner::client() const {
  httplib::Client cli("127.0.0.1", port_);
  cli.set_read_timeout(std::chrono::seconds(10));
  return cli;
}

}  // namespace mw::test
