#pragma once
// Hands window work from the bridge thread to the UI thread and waits a
// bounded time for its answer. Nothing here knows the UI toolkit: the
// application supplies the poster that reaches its event loop.

#include <chrono>
#include <expected>
#include <functional>
#include <string_view>

#include "snagrove/bridge_handler.h"

namespace mw::snagrove {

// Why the event loop refused a task (or a request to end it).
enum class PostFailure { EventLoopTerminated, NoEventLoopProvider };

std::string_view post_failure_name(PostFailure failure);

// Queues `task` on the UI event loop and returns at once. A queued task runs
// exactly once on the UI thread, or is destroyed unrun when the loop ends.
using UiPoster = std::function<std::expected<void, PostFailure>(std::function<void()> task)>;

// One unit of window work; it owns its inputs and runs on the UI thread.
using UiWork = std::move_only_function<BridgeResult()>;

// What every window work answers when the weak window handle no longer upgrades.
inline constexpr std::string_view kWindowDestroyed = "Window destroyed";

inline constexpr std::chrono::nanoseconds kUiWaitLimit = std::chrono::seconds(5);

// Runs `work` on the UI thread through `post` and returns its result, or
// "Event loop error: {}" when posting fails, "UI query timed out: Timeout"
// when no answer comes within `limit`, "UI query timed out: Disconnected" when
// the task is dropped unrun. A task the wait gave up on still runs later; its
// answer is dropped. Call on the bridge thread only, never on the UI thread.
BridgeResult run_on_ui_thread(const UiPoster& post, UiWork work, std::chrono::nanoseconds limit = kUiWaitLimit);

}  // namespace mw::snagrove
