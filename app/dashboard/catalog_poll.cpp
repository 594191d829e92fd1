/*
 * Loads products with their units into memory and, once units have changed, swaps in a fresh
 * catalogue and replays the current search against it.
 */
#include "app/dashboard/catalog_poll.h"

#include "app/window/main_window.h"
#include "service/db/repository.h"

namespace mw {

std::vector<CatalogueEntry> load_lookup_catalogue(SqliteRepository* database) {
  std::vector<CatalogueEntry> catalogue;
  if (!database) return catalogue;
  auto products = database->list_products();
  if (!products) return catalogue;
  for (Product& product : *products) {
    // Read before the push below, which moves the product and its id away.
    auto units = database->serials_for_product(product.product_id);
    catalogue.push_back({std::move(product), units ? std::move(*units) : std::vector<SerialInstance>{}});
  }
  return catalogue;
}

void poll_catalog_changes(std::atomic<bool>& catalog_dirty, const WeakWindow& window,
                          std::vector<CatalogueEntry>& lookup_catalogue, SqliteRepository* database) {
  // The flag is cleared before the reload, so a change made during it triggers another on the next
  // tick.
  if (!catalog_dirty.exchange(false)) return;
  MainWindow* w = window.upgrade();
  if (!w) return;
  lookup_catalogue = load_lookup_catalogue(database);
  w->invoke_lookup_search_changed(w->get_lookup_search_text());
}

}  // namespace mw
