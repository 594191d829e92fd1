#pragma once
// The data half of a sync result on the UI thread: the pending-edit count and
// the projected, completed card view models, read from the session's
// repository. UI thread only.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/dashboard/view_model.h"
#include "app/service_client.h"

namespace mw {

class SqliteRepository;

// The number of live queued edits, 0 when the read fails; none without a
// repository (the window's count is left alone then).
std::optional<std::int32_t> read_pending_count(SqliteRepository* database);

// The snapshots as board view models at `now`, completed from the repository
// (issue links and return flags, then notes) when there is one.
std::vector<CardViewModel> synced_card_view_models(const std::vector<CardSnapshot>& snapshots,
                                                   std::string_view store_slug, SqliteRepository* database,
                                                   std::chrono::sys_seconds now);

}  // namespace mw
