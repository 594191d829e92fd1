/*
 * Gives each remote call its time limit and lets a test put another in its place. The overrides
 * are separate atomics, so request threads read them without a lock, and a zero or negative one
 * counts as unset.
 */
#include "integrations/http/deadlines.h"

#include <fmt/format.h>

#include <atomic>

namespace mw::remote {
namespace {

// Zero: the constant of that kind.
std::atomic<long long> test_read{0};
std::atomic<long long> test_write{0};
std::atomic<long long> test_upload{0};

std::chrono::milliseconds pick(const std::atomic<long long>& set, std::chrono::milliseconds fallback) {
  const long long ms = set.load(std::memory_order_relaxed);
  return ms > 0 ? std::chrono::milliseconds(ms) : fallback;
}

}  // namespace

std::chrono::milliseconds deadline_for(CallKind kind) {
  switch (kind) {
    case CallKind::Write:
      return pick(test_write, kWriteDeadline);
    case CallKind::Upload:
      return pick(test_upload, kUploadDeadline);
    // Leaves the switch for the last return, so a value outside the enumerators would get the read
    // deadline too.
    case CallKind::Read:
      break;
  }
  return pick(test_read, kReadDeadline);
}

std::string deadline_text(std::chrono::milliseconds deadline) {
  // Only whole seconds are shortened: 60000 ms gives "60 s", but 1500 ms stays "1500 ms".
  if (deadline.count() % 1000 == 0) return fmt::format("{} s", deadline.count() / 1000);
  return fmt::format("{} ms", deadline.count());
}

void set_test_deadlines(std::chrono::milliseconds read, std::chrono::milliseconds write,
                        std::chrono::milliseconds upload) {
  test_read.store(read.count(), std::memory_order_relaxed);
  test_write.store(write.count(), std::memory_order_relaxed);
  test_upload.store(upload.count(), std::memory_order_relaxed);
}

}  // namespace mw::remote
