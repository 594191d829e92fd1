#pragma once
// How a card's shipment status reaches the units on it. Operations on the
// shared database; they keep no state of their own.

#include <string>
#include <string_view>
#include <vector>

#include "service/db/repository.h"

namespace mw {

// True for the statuses a card passes on to its units: "Packing",
// "In Transit", "Delivered", "Return Underway" and "Returned".
bool is_cascading_status(std::string_view status);

// Copies a cascading status onto the card's units: each unit whose product
// has no Shopify product id, or whose id is among `shipped_product_ids`,
// takes the status (its card and assignment time kept) and gets its issue
// edit queued. Runs on the sync thread for each card whose status a cycle
// changed; failures are logged per unit and nothing is rolled back.
void cascade(SqliteRepository& database, std::string_view card_id, std::string_view status,
             const std::vector<std::string>& shipped_product_ids);

}  // namespace mw
