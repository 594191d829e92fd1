#pragma once
// The debug bridge's way onto the UI thread: a poster for run_on_ui_thread
// over post_to_ui. Callable from any thread.

#include "snagrove/bridge.h"

namespace mw {

// Queues a task through post_to_ui. A refusal is NoEventLoopProvider while no
// application object exists, EventLoopTerminated once the loop has ended.
snagrove::UiPoster ui_poster();

}  // namespace mw
