#include "app/sync/return_state_sync.h"

#include <algorithm>

#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/write_guard.h"
#include "platform/log.h"

namespace mw::sync {
namespace {

using shopify::OrderReturn;
using shopify::ReturnStatus;
using shopify::ReverseDelivery;
using DeliveryKind = shopify::ReverseDeliveryStatus::Kind;

constexpr std::string_view kDelivered = "Delivered";
constexpr std::string_view kReturnCreated = "Return Created";
constexpr std::string_view kReturnUnderway = "Return Underway";
constexpr std::string_view kReturned = "Returned";

bool has_delivery(const std::vector<ReverseDelivery>& deliveries, DeliveryKind kind) {
  return std::ranges::any_of(deliveries, [kind](const ReverseDelivery& d) { return d.status.kind == kind; });
}

// What a card's returns say: some return is open; some return is closed.
struct ReturnsState {
  bool open = false;
  bool closed = false;
};

ReturnsState returns_state(const std::vector<OrderReturn>& returns) {
  return {
      .open = std::ranges::any_of(returns, [](const OrderReturn& r) { return shopify::is_open(r.status); }),
      .closed = std::ranges::any_of(returns, [](const OrderReturn& r) { return r.status == ReturnStatus::Closed; })};
}

// The card's next status; the card moves at most one step per run and
// reaches "Returned" only through a closed return.
std::optional<std::string> next_card_status(const shopify::ShopifyGraphqlClient& client, std::string_view card_id,
                                            std::string_view current, const std::vector<OrderReturn>& returns,
                                            ReturnsState state) {
  if (state.closed) return is_return_candidate(current) ? std::optional<std::string>(kReturned) : std::nullopt;
  if (!state.open) return std::nullopt;
  // Asked whatever the card's status, so the trackings always reach the log.
  const bool tracking_found =
      std::ranges::any_of(returns, [&](const OrderReturn& r) { return log_return_trackings(client, card_id, r); });
  if (current != kDelivered && current != kReturnCreated) return std::nullopt;
  if (tracking_found) return std::string(kReturnUnderway);
  if (current == kDelivered) return std::string(kReturnCreated);
  return std::nullopt;
}

constexpr std::string_view kTag = "[sync_return_states]";

void sync_card_status(const shopify::ShopifyGraphqlClient& client, SqliteRepository& database, std::string_view card_id,
                      const std::vector<OrderReturn>& returns, ReturnsState state, const WakeFlusher& wake_flusher) {
  const actions::ReadMark read = actions::begin_background_read(database, kTag);
  auto stored = database.get_card(card_id);
  if (!stored || !*stored) return;
  const auto next = next_card_status(client, card_id, (*stored)->shipment_status.value_or(""), returns, state);
  if (!next) return;
  logf("[sync_return_states] Card {} -> {}", card_id, *next);
  // The calls above may have taken a minute: the body goes out from the card
  // as stored now, so an item added meanwhile stays on the issue.
  bool queued = false;
  auto committed = database.in_one_transaction([&] {
    // The status came from the card as read before the tracking calls.
    if (!actions::unchanged_since(database, read, RevisionKey::card(std::string(card_id)), kTag)) return;
    if (auto written = database.set_card_shipment_status(card_id, *next); !written) {
      logf("[sync_return_states] Failed to update card {}: {}", card_id, debug_form(written.error()));
      return;
    }
    auto card = database.get_card(card_id);
    if (!card || !*card) return;
    // A failed enqueue leaves the issue behind until the card changes again.
    queued = actions::queue_card_body_edit(database, **card);
  });
  if (!committed) logf("[sync_return_states] Failed to update card {}: {}", card_id, debug_form(committed.error()));
  if (committed && queued) wake_flusher();
}

// The card's units named by its references that are assigned to it and in a
// return state, read afresh.
std::vector<SerialInstance> return_candidates(SqliteRepository& database, const CardSnapshot& snapshot) {
  std::vector<SerialInstance> units;
  for (const ProductRef& ref : snapshot.product_refs) {
    if (!ref.serial_id) continue;
    auto unit = database.get_product_unit(ref.product_id, *ref.serial_id);
    if (!unit || !*unit) continue;
    if ((*unit)->assigned_card_id == snapshot.card_id && is_return_candidate((*unit)->state)) {
      units.push_back(std::move(**unit));
    }
  }
  return units;
}

// The unit as stored now when the pass may still move it: unsaved since
// `read`, or saved without its state being chosen (put on its card again)
// and still on the card and in the state the pass decided from. Otherwise
// none, logged: the user's change stands.
std::optional<SerialInstance> unit_to_move(SqliteRepository& database, const actions::ReadMark& read,
                                           const SerialInstance& unit) {
  const RevisionKey key = RevisionKey::unit(unit.product_id, unit.serial_id);
  if (!actions::saved_since_mark(database, read, key, kTag)) return unit;
  auto now = database.get_product_unit(unit.product_id, unit.serial_id);
  if (now && *now && (*now)->assigned_card_id == unit.assigned_card_id && (*now)->state == unit.state &&
      !actions::saved_since_mark(database, read, RevisionKey::unit_state(unit.product_id, unit.serial_id), kTag)) {
    return std::move(**now);
  }
  actions::log_kept(key, kTag);
  return std::nullopt;
}

// The unit keeps its card and its assignment time, as stored: a unit the
// user changed since is kept as saved, unless it is decided again
// (unit_to_move).
void apply_unit_state(SqliteRepository& database, const actions::ReadMark& read, const SerialInstance& read_unit,
                      std::string_view state, const QueueUnitStateEdit& queue_unit_state_edit) {
  auto committed = database.in_one_transaction([&] {
    const std::optional<SerialInstance> moved = unit_to_move(database, read, read_unit);
    if (!moved) return;
    const SerialInstance& unit = *moved;
    if (auto written =
            database.set_serial_state(unit.product_id, unit.serial_id, state, unit.assigned_card_id, unit.assigned_at);
        !written) {
      logf("[sync_return_states] Failed to update {}: {}", unit.serial_id, debug_form(written.error()));
      return;
    }
    queue_unit_state_edit(database, unit.product_id, unit.serial_id, state, unit.assigned_card_id);
  });
  if (!committed)
    logf("[sync_return_states] Failed to update {}: {}", read_unit.serial_id, debug_form(committed.error()));
}

// The tracking of the first open return: delivered wins, else in transit.
std::optional<shopify::ReverseDeliveryStatus> first_open_return_tracking(const shopify::ShopifyGraphqlClient& client,
                                                                         const std::vector<OrderReturn>& returns) {
  const auto first_open =
      std::ranges::find_if(returns, [](const OrderReturn& r) { return shopify::is_open(r.status); });
  if (first_open == returns.end()) return std::nullopt;
  auto deliveries = client.fetch_return_tracking(first_open->id);
  if (!deliveries) {
    logf("[sync_return_states] Failed to query tracking for return {}: {}", first_open->id,
         shopify::to_string(deliveries.error()));
    return std::nullopt;
  }
  if (has_delivery(*deliveries, DeliveryKind::Delivered))
    return shopify::ReverseDeliveryStatus{DeliveryKind::Delivered};
  if (has_delivery(*deliveries, DeliveryKind::InTransit))
    return shopify::ReverseDeliveryStatus{DeliveryKind::InTransit};
  return std::nullopt;
}

// Whether the first return whose tracking can be read has a delivered
// reverse delivery; unreadable trackings are passed over.
bool first_readable_tracking_delivered(const shopify::ShopifyGraphqlClient& client,
                                       const std::vector<OrderReturn>& returns) {
  for (const OrderReturn& r : returns) {
    if (auto deliveries = client.fetch_return_tracking(r.id)) return has_delivery(*deliveries, DeliveryKind::Delivered);
  }
  return false;
}

void move_unit(SqliteRepository& database, const actions::ReadMark& read, const SerialInstance& unit,
               std::string_view from, const std::optional<std::string>& next,
               const QueueUnitStateEdit& queue_unit_state_edit) {
  if (!next) return;
  logf("[sync_return_states] {} {} -> {}", unit.serial_id, from, *next);
  apply_unit_state(database, read, unit, *next, queue_unit_state_edit);
}

// Four passes; passes 2 and 3 read the units again, so a unit can move
// several steps in one run. Each pass writes a unit only when the user has
// not changed it since the pass read it: the tracking calls between the
// read and the write may take a minute.
void sync_unit_states(const shopify::ShopifyGraphqlClient& client, SqliteRepository& database,
                      const CardSnapshot& snapshot, const std::vector<OrderReturn>& returns, ReturnsState state,
                      const QueueUnitStateEdit& queue_unit_state_edit) {
  const actions::ReadMark first_read = actions::begin_background_read(database, kTag);
  const auto first = return_candidates(database, snapshot);
  if (first.empty()) return;
  for (const SerialInstance& unit : first) {
    if (unit.state != kDelivered) continue;
    move_unit(database, first_read, unit, kDelivered, next_return_status(kDelivered, state.open, std::nullopt),
              queue_unit_state_edit);
  }
  const actions::ReadMark second_read = actions::begin_background_read(database, kTag);
  for (const SerialInstance& unit : return_candidates(database, snapshot)) {
    if (unit.state != kReturnCreated) continue;
    const auto tracking = first_open_return_tracking(client, returns);
    move_unit(database, second_read, unit, kReturnCreated, next_return_status(kReturnCreated, state.open, tracking),
              queue_unit_state_edit);
  }
  const actions::ReadMark third_read = actions::begin_background_read(database, kTag);
  const auto before_third = return_candidates(database, snapshot);
  for (const SerialInstance& unit : before_third) {
    if (unit.state != kReturnUnderway) continue;
    std::optional<shopify::ReverseDeliveryStatus> tracking;
    if (first_readable_tracking_delivered(client, returns)) tracking = {DeliveryKind::Delivered};
    move_unit(database, third_read, unit, kReturnUnderway, next_return_status(kReturnUnderway, state.open, tracking),
              queue_unit_state_edit);
  }
  if (!state.closed) return;
  for (const SerialInstance& unit : before_third) {
    if (!is_return_candidate(unit.state)) continue;
    logf("[sync_return_states] {} {} -> Returned (return closed)", unit.serial_id, unit.state);
    apply_unit_state(database, third_read, unit, kReturned, queue_unit_state_edit);
  }
}

}  // namespace

bool is_return_candidate(std::string_view state) {
  return state == kDelivered || state == kReturnCreated || state == kReturnUnderway;
}

std::optional<std::string> next_return_status(std::string_view current, bool open,
                                              const std::optional<shopify::ReverseDeliveryStatus>& tracking) {
  if (current == kDelivered && open) return std::string(kReturnCreated);
  if (current == kReturnCreated && tracking) return std::string(kReturnUnderway);
  if (current == kReturnUnderway && tracking && tracking->kind == DeliveryKind::Delivered) {
    return std::string(kReturned);
  }
  return std::nullopt;
}

bool log_return_trackings(const shopify::ShopifyGraphqlClient& client, std::string_view card_id,
                          const OrderReturn& order_return) {
  if (!shopify::is_open(order_return.status)) return false;
  auto deliveries = client.fetch_return_tracking(order_return.id);
  if (!deliveries) {
    logf("[sync_return_states] Card {} tracking query failed for return {}: {}", card_id, order_return.id,
         shopify::to_string(deliveries.error()));
    return false;
  }
  logf("[sync_return_states] Card {} return {} has {} reverse delivery trackings", card_id, order_return.id,
       deliveries->size());
  for (const ReverseDelivery& delivery : *deliveries) {
    logf("[sync_return_states]   tracking {}: {}", delivery.id, shopify::debug_form(delivery.status));
  }
  return has_delivery(*deliveries, DeliveryKind::InTransit) || has_delivery(*deliveries, DeliveryKind::Delivered);
}

std::size_t sync_return_states(const shopify::ShopifyGraphqlClient& client, SqliteRepository& database,
                               const std::vector<CardSnapshot>& snapshots, const WakeFlusher& wake_flusher,
                               const QueueUnitStateEdit& queue_unit_state_edit) {
  std::size_t unread = 0;
  for (const CardSnapshot& snapshot : snapshots) {
    if (!snapshot.shopify_order_id || snapshot.shopify_order_id->empty()) continue;
    const std::string& order_id = *snapshot.shopify_order_id;
    logf("[sync_return_states] Checking card {} (order {})", snapshot.card_id, order_id);
    auto returns = client.fetch_order_returns(order_id);
    if (!returns) {
      logf("[sync_return_states] Failed to query returns for order {}: {}", order_id,
           shopify::to_string(returns.error()));
      ++unread;
      continue;
    }
    logf("[sync_return_states] Card {} has {} returns", snapshot.card_id, returns->size());
    if (returns->empty()) continue;
    const ReturnsState state = returns_state(*returns);
    sync_card_status(client, database, snapshot.card_id, *returns, state, wake_flusher);
    sync_unit_states(client, database, snapshot, *returns, state, queue_unit_state_edit);
  }
  return unread;
}

}  // namespace mw::sync
