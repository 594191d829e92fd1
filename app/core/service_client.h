#pragma once
// The application's service seam: how start-up and the window handlers read
// card snapshots, request refreshes, save and fetch notes and manage items.
// The live client and the offline client implement it.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api/items.h"
#include "service/api/product_refs.h"
#include "service/db/records.h"

namespace mw {

// What the store holds about one item of a card, read in bulk on the sync
// thread so that the UI thread builds the card's squares without reading.
struct ItemFacts {
  bool has_reference = false;  // the card holds a product reference for it
  bool unit_found = false;     // the reference's serial is a stored unit
  // That unit is stored on this card, not on another one nor on none: all a
  // square reads of where it lies, where the card's id again in every square
  // would cost 10,000 copies.
  bool unit_on_card = false;
  // The referenced product, else the one named like it: one copy shared by
  // every square of the product on the board, so it is never changed in place.
  std::shared_ptr<const Product> product;

  // Products compare by value.
  bool operator==(const ItemFacts& other) const {
    const bool same_product = product == other.product || (product && other.product && *product == *other.product);
    return has_reference == other.has_reference && same_product && unit_found == other.unit_found &&
           unit_on_card == other.unit_on_card;
  }
};

// One card as the dashboard logic receives it: a stored card joined with its
// recipient, or an unmatched order kept from the last good sync. A plain
// value handed from the sync thread to the UI thread.
struct CardSnapshot {
  std::string card_id;
  std::string recipient_name;
  std::vector<std::string> product_names;
  std::vector<ProductRef> product_refs;
  std::vector<Note> notes;
  std::vector<std::string> recipient_product_names;
  std::vector<std::string> recipient_product_shopify_urls;
  std::optional<std::string> discord_username;
  std::optional<std::string> discord_user_id;
  std::optional<std::string> shopify_customer_id;
  std::optional<std::string> shopify_order_id;
  std::optional<std::string> shopify_order_name;
  std::optional<std::string> email;
  std::optional<std::string> shipment_status;
  std::optional<std::string> shipment_status_date;
  std::optional<std::string> unassigned_customer_name;
  std::optional<std::string> purpose;
  std::optional<std::string> purpose_color;
  std::optional<std::string> vision_rx_od;
  std::optional<std::string> vision_rx_os;
  std::optional<std::chrono::sys_seconds> last_updated_at;
  bool partial_data = false;
  bool is_unassigned = false;
  // Completed from the store by the sync thread (see for_each_card_snapshot).
  std::optional<std::int64_t> github_issue_number;
  bool has_unassigned_units = false;
  bool partial_return_warning = false;
  std::vector<ItemFacts> item_facts;  // one per item square, in square order

  bool operator==(const CardSnapshot&) const = default;
};

// The service operations, in their fixed order. Errors are texts. Called on
// the UI thread; fetch_notes' completion may run on any thread.
class ServiceClient {
 public:
  virtual ~ServiceClient() = default;

  virtual std::expected<void, std::string> refresh_card(std::string_view card_id) = 0;
  virtual std::expected<void, std::string> refresh_all() = 0;
  virtual std::expected<std::string, std::string> add_item(std::string_view card_id, std::string_view product_name,
                                                           std::optional<std::string> serial_id,
                                                           std::optional<std::string> shopify_product_id) = 0;
  virtual std::expected<void, std::string> remove_item(std::string_view item_id) = 0;
  virtual std::expected<void, std::string> update_item(std::string_view item_id, std::string_view product_name) = 0;
  virtual std::expected<void, std::string> save_note(std::string_view card_id, std::string_view content) = 0;
  virtual void fetch_notes(std::string_view card_id, std::function<void()> on_done) = 0;
};

}  // namespace mw
