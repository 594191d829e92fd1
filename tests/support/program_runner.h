#pragma once
// Starts the real program for end-to-end tests: offscreen, under the test's
// TempEnv (and so its PATH with the fake gh), with a free SNAGROVE_PORT, its
// standard error captured to a file. The destructor ends it with SIGTERM.

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/temp_env.h"

namespace mw::test {

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_local_port();

class ProgramRunner {
 public:
  ProgramRunner(TempEnv& env, std::filesystem::path program);
  ~ProgramRunner();
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  bool start();
  // Sends SIGTERM and waits; returns the exit code (-1 for a signal or a hang).
  int stop(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Waits for the process to end by itself; nullopt when it is still running.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  bool running() const;
  // Sends `signal` to the program (SIGKILL: ended outright, nothing of it runs).
  void send(int signal) const;

  int port() const { return port_; }
  std::string stderr_text() const;
  // Waits until standard error holds `needle`.
  bool wait_for_log(const std::string& needle, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  // Waits until the bridge answers its health route.
  bool wait_for_bridge(std::chrono::milliseconds timeout = std::chrono::seconds(15));

  // A client for the bridge with the Host header the bridge expects.
  httplib::Client client() const;

 private:
  TempEnv& env_;
  std::filesystem::path program_;
  std::filesystem::path stderr_path_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
};

}  // namespace mw::test
