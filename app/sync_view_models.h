#pragma once
// The data half of a sync result on the UI thread: the pending-edit count and
// the projected, completed card view models, read through the database handle
// shared with the live client's update callback. UI thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "app/dashboard/view_model.h"
#include "app/service_client.h"

namespace mw {

class SqliteRepository;

// The live client's repository behind a mutex, given to the update callback;
// empty until start-up has a live client.
struct SharedDatabase {
  std::mutex mutex;
  std::shared_ptr<SqliteRepository> repository;
};

// The number of live queued edits, 0 when the read fails; none without a
// repository (the window's count is left alone then).
std::optional<std::int32_t> read_pending_count(SharedDatabase& database);

// The snapshots as board view models at `now`, completed from the repository
// (issue links and return flags, then notes) when there is one, under one
// hold of the mutex.
std::vector<CardViewModel> synced_card_view_models(const std::vector<CardSnapshot>& snapshots,
                                                   std::string_view store_slug, SharedDatabase& database,
                                                   std::chrono::sys_seconds now);

}  // namespace mw
