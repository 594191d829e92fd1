#pragma once
// Standard error sent to a file for one test, so lines that worker threads
// write later can be waited for while the event loop keeps running.

#include <fcntl.h>
#include <unistd.h>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_env.h"

namespace mw::test {

class StderrLog {
 public:
  explicit StderrLog(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrLog() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  StderrLog(const StderrLog&) = delete;
  StderrLog& operator=(const StderrLog&) = delete;

  std::string text() const { return std::filesystem::exists(file_) ? read_text(file_) : std::string(); }

  // Runs the event loop until `needle` was written (posted tasks run meanwhile).
  bool wait_for(std::string_view needle, int timeout_ms = 10000) const {
    return QTest::qWaitFor([&] { return text().find(needle) != std::string::npos; }, timeout_ms);
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

}  // namespace mw::test
