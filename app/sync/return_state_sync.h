#pragma once
// The sync cycle's return step: the store's returns of each card's order move
// the card and its units along "Delivered" → "Return Created" →
// "Return Underway" → "Returned", locally and, through queued edits, on
// their GitHub issues. Runs on the sync thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/service_client.h"
#include "app/sync/edit_hooks.h"
#include "integrations/shopify/graphql_client.h"
#include "service/db/repository.h"

namespace mw::sync {

// For every snapshot with an order id: reads the order's returns, moves the
// stored card at most one status forward (queuing its body edit) and its
// assigned units as far as the returns and their tracking allow (queuing
// their state edits). A card or unit the user changes while the store is
// asked keeps the change (actions/write_guard.h); a unit the user only
// picked again for the card it is on, in the state the pass read, is decided
// again as stored and moves on. An order whose returns cannot be read leaves
// its card and units as stored; the result counts those orders.
std::size_t sync_return_states(const shopify::ShopifyGraphqlClient& client, SqliteRepository& database,
                               const std::vector<CardSnapshot>& snapshots, const WakeFlusher& wake_flusher,
                               const QueueUnitStateEdit& queue_unit_state_edit);

// A unit's next return state: "Delivered" with an open return → "Return
// Created"; "Return Created" with any tracking → "Return Underway"; "Return
// Underway" with delivered tracking → "Returned"; otherwise none.
std::optional<std::string> next_return_status(std::string_view current, bool open,
                                              const std::optional<shopify::ReverseDeliveryStatus>& tracking);

// Logs the reverse deliveries of an open return; true when one is in
// transit or delivered. A return that is not open is not asked about.
bool log_return_trackings(const shopify::ShopifyGraphqlClient& client, std::string_view card_id,
                          const shopify::OrderReturn& order_return);

// "Delivered", "Return Created" or "Return Underway".
bool is_return_candidate(std::string_view state);

}  // namespace mw::sync
