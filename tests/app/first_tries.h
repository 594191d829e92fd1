#pragma once
// Waits out the handlers' first-try workers (detached threads, found by
// their names), so no try outlives its test and reaches the next test's gh.

#include <QTest>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace mw::test {

inline bool first_try_running() {
  static constexpr std::array<std::string_view, 6> kNames = {"sidebar-rx-od",   "sidebar-rx-os", "sidebar-purpose",
                                                             "sidebar-discord", "assign-recip",  "create-recip"};
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    for (std::string_view known : kNames)
      if (name == known) return true;
  }
  return false;
}

// True once none runs (within 20 s); the UI thread's events are served meanwhile.
inline bool wait_for_first_tries() {
  return QTest::qWaitFor([] { return !first_try_running(); }, 20000);
}

}  // namespace mw::test
