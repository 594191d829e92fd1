#pragma once
// The sync cycle's entry to the store: the tagged orders (through the GraphQL
// client) and each order's fulfilments over the Admin REST API. A failed read
// is an error, never an empty list: an order with no fulfilments yet and an
// order whose fulfilments could not be read must not look alike, or a store
// that fails for a moment would set every card back to "Preparing".

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "integrations/shopify/admin_api.h"
#include "integrations/shopify/graphql_client.h"

namespace mw::shopify {

struct Fulfillment {
  std::string order_id;
  std::string status;
  std::optional<std::string> shipment_status;
  std::vector<std::string> product_ids;
  friend bool operator==(const Fulfillment&, const Fulfillment&) = default;
};

// (order id, message text).
using TrackingMessage = std::pair<std::string, std::string>;

// The answer is read whole or refused: an answer without "fulfillments" is
// an order with none, but a "fulfillments" that is no array of objects, a
// "status", "shipment_status" or "product_id" of another type than text
// (a number, for the id) or null, a "line_items" that is no array of
// objects, or a field over http::kMaxStoredFieldBytes fails the order's read,
// since a fulfilment left out would move the card's status back. Entries
// without a "status" are dropped; product ids are the line items'
// "product_id" numbers (decimal digits) or texts.
std::expected<std::vector<Fulfillment>, std::string> parse_fulfillments(const nlohmann::json& answer,
                                                                        std::string_view order_id);
// Each tracking detail's "message", else (no "message" member) its
// "status", else (null, or neither) "unknown"; refused as parse_fulfillments
// refuses an answer that is no object or whose "fulfillments" is no array of
// objects, and when a "tracking_details" is no array of objects or the text
// it takes has another type.
std::expected<std::vector<TrackingMessage>, std::string> parse_tracking_messages(const nlohmann::json& answer,
                                                                                 std::string_view order_id);

// Holds the store slug and the access token; used by the sync thread, each
// call blocking it for its requests (30 s at most each).
class ShopifyClient {
 public:
  ShopifyClient(std::string store_slug, std::string access_token);

  const std::string& store_slug() const { return store_slug_; }
  const std::string& access_token() const { return access_token_; }

  // The store's admin host and "/admin/api/2024-01", no trailing slash.
  std::expected<std::string, ShopifyError> rest_base_url() const;

  // The tagged orders as ShopifyGraphqlClient::fetch_tagged_orders lists
  // them; logs a failure and hands it on.
  std::expected<http::Listing<ShopifyOrder>, ShopifyError> orders_by_tag(std::string_view tag) const;
  // Silent on failure: a connection, an error status is `Http`; a body that
  // is not JSON or that the parser above refuses is `Parse`. An order id
  // that is not all digits sends nothing and is `Http`.
  std::expected<std::vector<Fulfillment>, ShopifyError> fetch_fulfillments(std::string_view order_id) const;
  std::expected<std::vector<TrackingMessage>, ShopifyError> fetch_tracking_messages(std::string_view order_id) const;

 private:
  std::expected<nlohmann::json, ShopifyError> get_fulfillments(std::string_view order_id) const;

  std::string store_slug_;
  std::string access_token_;
};

}  // namespace mw::shopify
