/*
 * Keeps the window's loop as two atomic function pointers and forwards tasks to it. Before
 * installation both calls answer false; once the end flag is set, posting is refused although the
 * pointers stay in place.
 */
#include "app/core/ui_thread.h"

#include <atomic>
#include <utility>

namespace mw {
namespace {
std::atomic<bool> g_loop_ended{false};
std::atomic<bool (*)(std::function<void()>)> g_post{nullptr};
std::atomic<bool (*)()> g_on_ui_thread{nullptr};
}  // namespace

void install_ui_loop(UiLoop loop) {
  g_post.store(loop.post, std::memory_order_release);
  g_on_ui_thread.store(loop.on_ui_thread, std::memory_order_release);
}

bool post_to_ui(std::function<void()> task) {
  if (g_loop_ended.load(std::memory_order_relaxed)) return false;
  // Loaded once, so the null test and the call use the same pointer.
  const auto post = g_post.load(std::memory_order_acquire);
  return post && post(std::move(task));
}

void mark_event_loop_ended() { g_loop_ended.store(true, std::memory_order_relaxed); }

bool on_ui_thread() {
  const auto check = g_on_ui_thread.load(std::memory_order_acquire);
  return check && check();
}

}  // namespace mw
