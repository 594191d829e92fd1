#pragma once
// The first try of an edit a handler has just queued: on a detached worker
// named for the handler, so the UI thread never waits for gh, through the gh
// the session's live client found. A failed try leaves the edit to the
// flusher's back-off.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "app/session/session.h"

namespace mw {

// Applies queued edit `edit_id` now, on the calling worker: the live client's
// gh, else gh looked for now (an edit queued before the client's probe
// landed). As try_queued_edit answers, or "gh CLI not found: …".
std::expected<bool, std::string> try_edit_now(const WorkerContext& worker, std::int64_t edit_id);

// Starts `body` on a detached thread named `name` (at most 15 bytes);
// logs when the thread cannot be started.
void start_first_try(std::string name, std::function<void()> body);

}  // namespace mw
