#pragma once
// The one way other threads reach the UI thread: post a closure to the event
// loop. Closures carry copied values; they never outlive the loop.

#include <functional>

namespace mw {

// Queues `task` on the UI thread's event loop. Returns false (and drops the
// task) once the loop has ended or before the application exists.
bool post_to_ui(std::function<void()> task);

// Called by start-up when the event loop ends; later posts are refused.
void mark_event_loop_ended();

bool on_ui_thread();

}  // namespace mw
