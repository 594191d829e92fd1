#pragma once
// The one way other threads reach the UI thread: post a closure to the event
// loop. Closures carry copied values; they never outlive the loop. The loop is
// the window's: start-up installs it before any thread can post, so the model
// below the window needs no Qt.

#include <functional>

namespace mw {

// The window's event loop as the model sees it: `post` queues a task on the
// UI thread (false when there is no loop to take it), `on_ui_thread` says
// whether the calling thread is the UI thread. Plain functions, so installing
// them is one store that any thread may read afterwards.
struct UiLoop {
  bool (*post)(std::function<void()> task) = nullptr;
  bool (*on_ui_thread)() = nullptr;
};

// Installed once at start, before any thread that posts is started.
void install_ui_loop(UiLoop loop);

// Queues `task` on the UI thread's event loop. Returns false (and drops the
// task) once the loop has ended or before there is a loop to take it.
bool post_to_ui(std::function<void()> task);

// Called by start-up when the event loop ends; later posts are refused.
void mark_event_loop_ended();

bool on_ui_thread();

}  // namespace mw
