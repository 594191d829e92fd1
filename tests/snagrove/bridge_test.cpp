/*
 * Checks how work is handed to a UI thread and how its answer, or the reason for having none, gets
 * back to the caller. run_on_ui_thread posts a task through a UiPoster and waits; the tests make
 * the post fail, the task vanish unrun, or the task start too late. FakeUiLoop supplies a real
 * second thread with a locked queue, so those cases go through true cross-thread hand-over. The
 * JsonInt tests cover a separate matter: which JSON numbers count as integers, and how they are
 * cut to 32 bits.
 */
#include "snagrove/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "snagrove/json_int.h"

namespace mw::snagrove {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A stand-in UI thread: runs posted tasks one after another; once closed it
// refuses new ones and drops the queued ones unrun, as an ended event loop does.
class FakeUiLoop {
 public:
  FakeUiLoop() : thread_([this] { run(); }) {}
  // The loop must be closed before the join: run() returns only once closed_ is set and the queue
  // is empty, so a join alone would wait forever.
  ~FakeUiLoop() {
    close();
    thread_.join();
  }

  // The poster holds a pointer to this loop, so the loop must outlive it. Testing closed_ and
  // queueing happen under one lock; otherwise a task could slip in after close() had emptied the
  // queue.
  UiPoster poster() {
    return [this](std::function<void()> task) -> std::expected<void, PostFailure> {
      std::lock_guard lock(mutex_);
      if (closed_) return std::unexpected(PostFailure::EventLoopTerminated);
      tasks_.push_back(std::move(task));
      wake_.notify_one();
      return {};
    };
  }

  void close() {
    // Declared outside the locked block so that the dropped tasks are destroyed after the mutex is
    // free. Destroying a task can wake its waiting caller, and that should not happen under the
    // lock.
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      dropped.swap(tasks_);
      wake_.notify_one();
    }
  }

  std::thread::id id() const { return thread_.get_id(); }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return closed_ || !tasks_.empty(); });
      // The wait ends for a task or for closing, so an empty queue here means the loop was closed.
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // Unlocked while the task runs, so other threads can post or close meanwhile.
      lock.unlock();
      task();
      // Frees what the task captured before the lock is taken again, not when the next task
      // arrives.
      task = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  // Declared last, so the mutex, the queue and the flag exist before the thread starts using them.
  std::thread thread_;
};

TEST(RunOnUiThread, ReturnsTheWorksOwnResultFromTheUiThread) {
  FakeUiLoop loop;
  std::thread::id ran_on;
  const BridgeResult value = run_on_ui_thread(loop.poster(), [&]() -> BridgeResult {
    ran_on = std::this_thread::get_id();
    return json{{"set", "search-text"}};
  });
  ASSERT_TRUE(value);
  // The inner parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*value, (json{{"set", "search-text"}}));
  EXPECT_EQ(ran_on, loop.id());

  const BridgeResult failure =
      run_on_ui_thread(loop.poster(), []() -> BridgeResult { return std::unexpected(std::string(kWindowDestroyed)); });
  // A failure returned by the work itself comes back word for word, without the prefix that
  // posting and waiting failures get.
  EXPECT_EQ(failure, BridgeResult(std::unexpected("Window destroyed")));
}

TEST(RunOnUiThread, ARefusedTaskFailsAtOnceAndNeverRuns) {
  bool ran = false;
  const UiPoster no_loop = [](std::function<void()>) -> std::expected<void, PostFailure> {
    return std::unexpected(PostFailure::NoEventLoopProvider);
  };
  EXPECT_EQ(run_on_ui_thread(no_loop,
                             [&]() -> BridgeResult {
                               ran = true;
                               return 1;
                             })
                .error(),
            "Event loop error: NoEventLoopProvider");

  FakeUiLoop loop;
  loop.close();
  EXPECT_EQ(run_on_ui_thread(loop.poster(),
                             [&]() -> BridgeResult {
                               ran = true;
                               return 1;
                             })
                .error(),
            "Event loop error: EventLoopTerminated");
  EXPECT_FALSE(ran);
}

TEST(RunOnUiThread, ATaskDroppedUnrunEndsTheWaitAtOnce) {
  // The loop accepts the task, then ends before running it.
  std::thread dropper;
  const UiPoster drops_later = [&](std::function<void()> task) -> std::expected<void, PostFailure> {
    dropper = std::thread([task = std::move(task)]() mutable {
      std::this_thread::sleep_for(20ms);
      // Destroys the accepted task without running it. That alone must end the wait, with
      // "Disconnected" instead of "Timeout".
      task = nullptr;
    });
    return {};
  };
  const auto start = std::chrono::steady_clock::now();
  const BridgeResult result = run_on_ui_thread(drops_later, []() -> BridgeResult { return 1; });
  // Joined before the checks, since destroying a thread that is still joinable ends the process.
  dropper.join();
  EXPECT_EQ(result.error(), "UI query timed out: Disconnected");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(RunOnUiThread, ALateTaskStillRunsButItsAnswerGoesNowhere) {
  FakeUiLoop loop;
  std::atomic<bool> release{false};
  std::atomic<bool> late_work_ran{false};
  // Keep the UI thread busy past the wait limit.
  ASSERT_TRUE(loop.poster()([&] {
    while (!release) std::this_thread::sleep_for(1ms);
  }));
  // The loop is still inside the busy task, so this one stays queued until its 50 ms are over. It
  // is not withdrawn from the queue.
  const BridgeResult first = run_on_ui_thread(
      loop.poster(),
      [&]() -> BridgeResult {
        late_work_ran = true;
        return "first";
      },
      50ms);
  EXPECT_EQ(first.error(), "UI query timed out: Timeout");
  EXPECT_FALSE(late_work_ran);

  release = true;
  // Tasks run in posting order, so by the time this answer arrives the late task has finished, and
  // the flag can be checked without a sleep.
  const BridgeResult second = run_on_ui_thread(loop.poster(), []() -> BridgeResult { return "second"; });
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, "second");
  EXPECT_TRUE(late_work_ran);  // the window effect happened all the same
}

TEST(JsonInt, AcceptsOnlyIntegersWithinSigned64Bits) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
  };
  // The kind of number decides, not its value: 2.0 and 1e2 are whole but parse as floating point.
  // One step past either 64-bit limit is refused, not wrapped or rounded.
  const Case cases[] = {
      {"3", 3},
      {"-1", -1},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"2.0", std::nullopt},
      {"1e2", std::nullopt},
      {"\"2\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(json_int64(json::parse(c.text)), c.value) << c.text;
}

TEST(JsonInt, NarrowsToTheLow32Bits) {
  EXPECT_EQ(low_32_bits(3), 3);
  EXPECT_EQ(low_32_bits(-1), -1);
  // 4294967297 is 2^32 + 1, so dropping the upper half leaves 1.
  EXPECT_EQ(low_32_bits(4294967297), 1);
  EXPECT_EQ(low_32_bits(4294967298), 2);
  // Bit 31 becomes the sign: 2^31 turns into the lowest 32-bit value, and one below that lowest
  // value turns into the highest.
  EXPECT_EQ(low_32_bits(2147483648), -2147483648);
  EXPECT_EQ(low_32_bits(4294967295), -1);
  EXPECT_EQ(low_32_bits(-2147483649), 2147483647);
}

}  // namespace
}  // namespace mw::snagrove
