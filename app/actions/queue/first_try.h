#pragma once
// The first try of an edit just queued, right after the change that queued
// it: the one way the sidebar's saves, the picker's link and create, a saved
// note, a new unit's sub-issue and a new product's issue reach GitHub before
// the flusher. It applies the edit through the flusher's own path
// (try_queued_edit), so a failure is already counted and the flusher retries
// it with back-off, looking first where GitHub may have acted. Callers keep
// their own log lines and toasts, chosen by the failure's step.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/core/write_failure.h"
#include "integrations/github/issues_client.h"
#include "service/db/repository.h"

namespace mw::actions {

// True when the edit was applied now; false when it was no longer queued
// (the flusher took it, or a newer save replaced it) or is being tried.
using TryResult = std::expected<bool, WriteFailure>;

// Applies queued edit `edit_id` now, on the calling thread, through the gh
// `issues` finds (the live client's probe, waited for), else gh looked for
// now (an edit queued before a client's probe looked); a `no_gh` failure
// when there is none.
TryResult first_try(SqliteRepository& database, const github::FoundIssuesClient& issues, std::int64_t edit_id);

// first_try on a detached worker named `name` (at most 15 bytes), then
// `on_tried` with its outcome on that worker. A worker that cannot start is
// logged and leaves the edit to the flusher.
void start_first_try(std::string name, std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                     std::int64_t edit_id, std::function<void(const TryResult&)> on_tried = {});

}  // namespace mw::actions
