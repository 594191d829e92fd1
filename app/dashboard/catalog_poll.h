#pragma once
// The product lookup's catalogue (every stored product with its units) and
// the 500 ms tick that reloads it after units changed. UI thread only.

#include <atomic>
#include <vector>

#include "app/window/weak_window.h"
#include "service/db/records.h"

namespace mw {

class SqliteRepository;

// One product of the lookup's catalogue with its serial units.
struct CatalogueEntry {
  Product product;
  std::vector<SerialInstance> units;

  bool operator==(const CatalogueEntry&) const = default;
};

// Every stored product, in the repository's order, each with its units; a
// failed read counts as empty. Without a database the catalogue is empty.
std::vector<CatalogueEntry> load_lookup_catalogue(SqliteRepository* database);

// The catalogue timer's tick. Only after `catalog_dirty` was set (once for
// any number of sets in between): reloads `lookup_catalogue` and raises
// `lookup-search-changed` with the current search text, so the lookup
// rebuilds its rows. An idle tick costs one atomic exchange.
void poll_catalog_changes(std::atomic<bool>& catalog_dirty, const WeakWindow& window,
                          std::vector<CatalogueEntry>& lookup_catalogue, SqliteRepository* database);

}  // namespace mw
