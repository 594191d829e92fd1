#pragma once
// A UI loop for the model's tests, in place of the window's: posts queue on
// the thread that installed it, which runs them when it asks to, as Qt's
// processEvents would.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "app/core/ui_thread.h"

namespace mw::test {

class TestUiLoop {
 public:
  // Makes the calling thread the UI thread of the process.
  static void install() {
    {
      std::lock_guard lock(state().mutex);
      state().thread = std::this_thread::get_id();
    }
    install_ui_loop(mw::UiLoop{.post = &post, .on_ui_thread = &on_thread});
  }

  // Runs what was posted until nothing is left, then waits `idle` for more.
  static void run_posted(std::chrono::milliseconds idle = std::chrono::milliseconds(20)) {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(state().mutex);
        if (state().tasks.empty() && !state().posted.wait_for(lock, idle, [] { return !state().tasks.empty(); }))
          return;
        task = std::move(state().tasks.front());
        state().tasks.pop_front();
      }
      task();
    }
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;
    std::thread::id thread;
  };
  static State& state() {
    static State s;
    return s;
  }
  static bool post(std::function<void()> task) {
    {
      std::lock_guard lock(state().mutex);
      state().tasks.push_back(std::move(task));
    }
    state().posted.notify_one();
    return true;
  }
  static bool on_thread() {
    std::lock_guard lock(state().mutex);
    return state().thread == std::this_thread::get_id();
  }
};

}  // namespace mw::test
