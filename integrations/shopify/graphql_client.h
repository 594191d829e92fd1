#pragma once
// Reads the store through the Admin GraphQL API: the tagged orders with their
// customers, an order's returns, a return's reverse deliveries. Read-only.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/http/json_read.h"
#include "integrations/http/listing.h"
#include "integrations/http/page_walk.h"
#include "integrations/shopify/admin_api.h"

namespace mw::shopify {

struct ShopifyCustomer {
  std::string legacy_resource_id;
  std::string first_name;
  std::string last_name;
  std::optional<std::string> email;
  friend bool operator==(const ShopifyCustomer&, const ShopifyCustomer&) = default;
};

struct ShopifyOrder {
  std::string legacy_resource_id;
  std::optional<std::string> name;
  std::vector<std::string> tags;
  std::optional<std::string> display_fulfillment_status;
  ShopifyCustomer customer;
  friend bool operator==(const ShopifyOrder&, const ShopifyOrder&) = default;
};

enum class ReturnStatus { Requested, Approved, Open, Closed, Declined };

// "REQUESTED", "APPROVED", "OPEN", "CLOSED", "DECLINED" exactly; else none.
std::optional<ReturnStatus> parse_return_status(std::string_view text);
// Requested, Approved and Open.
bool is_open(ReturnStatus status);

struct ReturnLineItem {
  std::string title;  // the query asks for none, so always empty
  std::int32_t quantity = 1;
  friend bool operator==(const ReturnLineItem&, const ReturnLineItem&) = default;
};

struct OrderReturn {
  std::string id;
  std::string name;
  std::vector<ReturnLineItem> line_items;
  ReturnStatus status = ReturnStatus::Requested;
  friend bool operator==(const OrderReturn&, const OrderReturn&) = default;
};

// InTransit, Delivered, or Unknown with a text (only Unknown's text counts
// for equality).
struct ReverseDeliveryStatus {
  enum class Kind { InTransit, Delivered, Unknown };
  Kind kind = Kind::Unknown;
  std::string text;
  friend bool operator==(const ReverseDeliveryStatus& a, const ReverseDeliveryStatus& b) {
    return a.kind == b.kind && (a.kind != Kind::Unknown || a.text == b.text);
  }
};
// `InTransit`, `Delivered`, `Unknown("...")`.
std::string debug_form(const ReverseDeliveryStatus& status);

struct ReverseDelivery {
  std::string id;
  ReverseDeliveryStatus status;
  friend bool operator==(const ReverseDelivery&, const ReverseDelivery&) = default;
};

// The GraphQL address of the store: the admin host of `store_slug` and
// "/admin/api/2026-01/graphql.json"; `Http` when the slug is not one DNS label.
std::expected<std::string, ShopifyError> endpoint(std::string_view store_slug);

// Holds the store slug and the access token; each call is one or more
// blocking requests on the calling thread (the sync thread, in practice).
class ShopifyGraphqlClient {
 public:
  // The order listing fails past `bounds` or at a cursor it was given before.
  ShopifyGraphqlClient(std::string store_slug, std::string access_token, http::PageBounds bounds = {});

  const std::string& store_slug() const { return store_slug_; }

  // The answer's "data", an object or null. An answer that carries errors
  // is a failure whatever data it holds beside them; one whose "errors" is
  // no array is a `GraphQl` failure too. `caps` holds the answer's lists to
  // the page sizes the document asks for.
  std::expected<nlohmann::json, ShopifyError> post_query(std::string_view document,
                                                         const std::optional<nlohmann::json>& variables,
                                                         std::span<const http::ListCap> caps = {}) const;

  // Every page of orders tagged `tag`, in answer order, and whether that is
  // all of them. Orders without a customer are the store's own and are left
  // out; the listing is partial when it refused an order (a field of
  // another type, no numeric id, a field over the cap, each logged), when a
  // page after the first could not be read, was no page of orders, held
  // more orders than asked (the rest are not read) or said nothing sure
  // about what follows (a `hasNextPage` that is no boolean, more claimed
  // without a cursor). A first page that cannot be read is the error, and
  // so is a listing stopped at one of its bounds or at a repeated cursor
  // (`Parse`, "the orders listing stopped after page {}: {}"): nothing it
  // read is handed back.
  std::expected<http::Listing<ShopifyOrder>, ShopifyError> fetch_tagged_orders(std::string_view tag) const;
  // Read whole or a `Parse` error: a field of another type than the store
  // gives fails the call, as an unknown return status does; absent or null
  // members read as none, a quantity as 1.
  std::expected<std::vector<OrderReturn>, ShopifyError> fetch_order_returns(std::string_view order_id) const;
  std::expected<std::vector<ReverseDelivery>, ShopifyError> fetch_return_tracking(std::string_view return_id) const;

 private:
  std::string store_slug_;
  std::string access_token_;
  http::PageBounds bounds_;
};

}  // namespace mw::shopify
