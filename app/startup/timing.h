#pragma once
// The "[timing]" lines start-up writes after each timed step. UI thread.

#include <chrono>
#include <string>
#include <string_view>

namespace mw {

// A duration as a decimal number in the largest unit of "s", "ms", "µs" and
// "ns" that keeps it at least 1, without trailing zeros: "12.3456ms", "1.2s",
// "0ns".
std::string format_duration(std::chrono::nanoseconds duration);

// The line of a step timed on a worker, written later so that the lines
// keep start-up's order.
void log_timing(std::string_view label, std::chrono::nanoseconds duration);

// Measures from construction; `log` writes "[timing] {label}: {duration}".
class StepTimer {
 public:
  StepTimer() : start_(std::chrono::steady_clock::now()) {}
  std::chrono::nanoseconds elapsed() const { return std::chrono::steady_clock::now() - start_; }
  // Logs the line and restarts the timer.
  void log(std::string_view label);
  // Restarts the timer; the time it had measured.
  std::chrono::nanoseconds lap();

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace mw
