/*
 * Turns measured durations into the log's timing lines: a StepTimer takes the lap, format_duration
 * picks the unit and decimal writes the number.
 */
#include "app/startup/timing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "platform/log.h"

namespace mw {
namespace {

// `whole` units plus `fraction` of `scale` (a power of ten), trimmed.
std::string decimal(std::int64_t whole, std::int64_t fraction, std::int64_t scale, std::string_view unit) {
  std::string text = std::to_string(whole);
  if (fraction > 0) {
    // The padding keeps leading zeros: 12'005'000 ns gives whole 12 and fraction 5'000, padded to
    // "005000" and trimmed to "12.005ms". A fraction above zero has a digit that stops the
    // trimming.
    int digits = 0;
    for (std::int64_t s = scale; s > 1; s /= 10) ++digits;
    std::string tail = fmt::format("{:0{}}", fraction, digits);
    while (tail.back() == '0') tail.pop_back();
    text += "." + tail;
  }
  return text + std::string(unit);
}

}  // namespace

std::string format_duration(std::chrono::nanoseconds duration) {
  // A negative duration counts as zero.
  const std::int64_t ns = std::max<std::int64_t>(duration.count(), 0);
  if (ns >= 1'000'000'000) return decimal(ns / 1'000'000'000, ns % 1'000'000'000, 1'000'000'000, "s");
  if (ns >= 1'000'000) return decimal(ns / 1'000'000, ns % 1'000'000, 1'000'000, "ms");
  if (ns >= 1'000) return decimal(ns / 1'000, ns % 1'000, 1'000, "µs");
  return decimal(ns, 0, 1, "ns");
}

void log_timing(std::string_view label, std::chrono::nanoseconds duration) {
  log_line(fmt::format("[timing] {}: {}", label, format_duration(duration)));
}

void StepTimer::log(std::string_view label) { log_timing(label, lap()); }

std::chrono::nanoseconds StepTimer::lap() {
  const auto now = std::chrono::steady_clock::now();
  const std::chrono::nanoseconds took = now - start_;
  // The same clock reading ends one lap and starts the next, so no time falls between them.
  start_ = now;
  return took;
}

}  // namespace mw
