#pragma once
// The store a team of real size keeps: `cards` cards, each with its
// recipient, two products (one with a serial unit) and two notes, over a
// catalogue of twelve products. Shared by the benchmarks and by the
// whole-process measure's store maker.

#include "service/db/repository.h"

namespace mw::bench {

inline constexpr int kLargeStoreCards = 10000;

// Fills an empty store; false when a write fails.
bool fill_store(SqliteRepository& repository, int cards);

}  // namespace mw::bench
