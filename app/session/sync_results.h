#pragma once
// How the flusher's count reaches the window. The callback is called on the
// flusher thread and posts to the UI thread.

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/window/weak_window.h"

namespace mw {

// The flusher's count callback: posts the count to the UI thread, where it
// becomes the window's `pending-edit-count` while the window exists. A count
// posted after the event loop ended is lost.
actions::PendingCountCallback make_on_pending_count(WeakWindow window);

}  // namespace mw
