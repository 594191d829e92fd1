#include "integrations/shopify/graphql_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "integrations/http/endpoints.h"
#include "integrations/http/json_read.h"
#include "platform/debug_form.h"
#include "platform/log.h"

namespace mw::shopify {
namespace {

using nlohmann::json;

constexpr std::string_view kFetchTaggedOrders = R"(
query FetchTaggedOrders($queryStr: String!, $cursor: String) {
  orders(first: 50, after: $cursor, query: $queryStr) {
    pageInfo { hasNextPage endCursor }
    nodes {
      legacyResourceId
      name
      tags
      displayFulfillmentStatus
      customer {
        legacyResourceId
        firstName
        lastName
        email
      }
    }
  }
}
)";

constexpr std::string_view kOrderReturns = R"(
query OrderReturns($id: ID!) {
  order(id: $id) {
    returns(first: 10) {
      nodes {
        id
        status
        name
        returnLineItems(first: 50) {
          nodes {
            quantity
          }
        }
      }
    }
  }
}
)";

constexpr std::string_view kReturnTracking = R"(
query ReturnTracking($id: ID!) {
  node(id: $id) {
    ... on Return {
      reverseFulfillmentOrders(first: 10) {
        nodes {
          status
          reverseDeliveries(first: 10) {
            nodes {
              id
              deliverable {
                ... on ReverseDeliveryShippingDeliverable {
                  tracking {
                    number
                  }
                }
              }
            }
          }
        }
      }
    }
  }
}
)";

// The largest page each document asks for: 50 orders; 10 returns of 50
// line items; 10 reverse fulfilment orders of 10 deliveries.
constexpr http::ListCap kOrdersCaps[] = {{"nodes", 50}};
constexpr http::ListCap kReturnsCaps[] = {{"nodes", 50}};
constexpr http::ListCap kTrackingCaps[] = {{"nodes", 10}};

// The store's own messages may run to the body cap: an error keeps a few KiB.
ShopifyError error(ShopifyError::Kind kind, std::string_view message) {
  return ShopifyError{kind, peer_text_excerpt(message)};
}

std::string global_id(std::string_view id, std::string_view type) {
  if (id.starts_with("gid://")) return std::string(id);
  return fmt::format("gid://shopify/{}/{}", type, id);
}

// The first THROTTLED error wins; otherwise every message, joined.
ShopifyError graphql_error(const json& errors) {
  for (const json& e : errors) {
    if (http::text_or_empty(e, {"extensions", "code"}) == "THROTTLED") {
      const json* message = http::member_at(e, {"message"});
      return error(ShopifyError::Kind::Throttled,
                   message && message->is_string() ? message->get<std::string>() : std::string("Throttled"));
    }
  }
  std::string joined;
  for (const json& e : errors) {
    const json* message = http::member_at(e, {"message"});
    if (!message || !message->is_string()) continue;
    if (!joined.empty()) joined += "; ";
    joined += message->get<std::string>();
  }
  return error(ShopifyError::Kind::GraphQl, joined);
}

ShopifyOrder read_order(const json& node, const json& customer) {
  ShopifyOrder order;
  order.legacy_resource_id = http::text_or_empty(node, {"legacyResourceId"});
  if (const json* name = http::member_at(node, {"name"}); name && name->is_string())
    order.name = name->get<std::string>();
  for (const json& tag : http::array_at(node, {"tags"})) {
    if (tag.is_string()) order.tags.push_back(tag.get<std::string>());
  }
  order.display_fulfillment_status = http::non_empty_text(node, {"displayFulfillmentStatus"});
  order.customer = ShopifyCustomer{
      .legacy_resource_id = http::text_or_empty(customer, {"legacyResourceId"}),
      .first_name = http::text_or_empty(customer, {"firstName"}),
      .last_name = http::text_or_empty(customer, {"lastName"}),
      .email = http::non_empty_text(customer, {"email"}),
  };
  return order;
}

bool order_fits(const ShopifyOrder& order) {
  const ShopifyCustomer& c = order.customer;
  if (!http::fits({order.legacy_resource_id, order.name.value_or(""), order.display_fulfillment_status.value_or(""),
                   c.legacy_resource_id, c.first_name, c.last_name, c.email.value_or("")})) {
    return false;
  }
  return std::ranges::all_of(order.tags, [](const std::string& tag) { return http::fits({tag}); });
}

// What a kept order holds, for the listing's byte bound.
std::size_t held_bytes(const ShopifyOrder& order) {
  const ShopifyCustomer& c = order.customer;
  std::size_t bytes = order.legacy_resource_id.size() + order.name.value_or("").size() +
                      order.display_fulfillment_status.value_or("").size() + c.legacy_resource_id.size() +
                      c.first_name.size() + c.last_name.size() + c.email.value_or("").size();
  for (const std::string& tag : order.tags) bytes += tag.size();
  return bytes;
}

std::int32_t quantity_of(const json& item) {
  const json* q = http::member_at(item, {"quantity"});
  if (!q || !q->is_number_integer()) return 1;
  const auto wide = q->get<std::int64_t>();
  if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) return 1;
  return static_cast<std::int32_t>(wide);
}

}  // namespace

std::optional<ReturnStatus> parse_return_status(std::string_view text) {
  if (text == "REQUESTED") return ReturnStatus::Requested;
  if (text == "APPROVED") return ReturnStatus::Approved;
  if (text == "OPEN") return ReturnStatus::Open;
  if (text == "CLOSED") return ReturnStatus::Closed;
  if (text == "DECLINED") return ReturnStatus::Declined;
  return std::nullopt;
}

bool is_open(ReturnStatus status) {
  return status == ReturnStatus::Requested || status == ReturnStatus::Approved || status == ReturnStatus::Open;
}

std::string debug_form(const ReverseDeliveryStatus& status) {
  switch (status.kind) {
    case ReverseDeliveryStatus::Kind::InTransit:
      return debug_variant("InTransit");
    case ReverseDeliveryStatus::Kind::Delivered:
      return debug_variant("Delivered");
    case ReverseDeliveryStatus::Kind::Unknown:
      break;
  }
  return debug_variant("Unknown", status.text);
}

std::expected<std::string, ShopifyError> endpoint(std::string_view store_slug) {
  auto base = http::store_admin_base_url(store_slug);
  if (!base) return std::unexpected(error(ShopifyError::Kind::Http, base.error()));
  return fmt::format("{}/admin/api/{}/graphql.json", *base, kGraphqlApiVersion);
}

ShopifyGraphqlClient::ShopifyGraphqlClient(std::string store_slug, std::string access_token, http::PageBounds bounds)
    : store_slug_(std::move(store_slug)), access_token_(std::move(access_token)), bounds_(bounds) {}

std::expected<json, ShopifyError> ShopifyGraphqlClient::post_query(std::string_view document,
                                                                   const std::optional<json>& variables,
                                                                   std::span<const http::ListCap> caps) const {
  auto url = endpoint(store_slug_);
  if (!url) return std::unexpected(url.error());

  // nlohmann's objects keep their keys in byte order, so the body is stable.
  json body = {{"query", document}};
  if (variables) body["variables"] = *variables;
  http::Request request{
      .method = http::Method::Post,
      .url = *url,
      .headers = {access_token_header(access_token_), {"Content-Type", "application/json"}},
      .body = body.dump(),
  };
  auto response = http::send(request);
  if (!response) return std::unexpected(error(ShopifyError::Kind::Http, response.error().message));

  auto answer = http::parse_json(response->body, {.caps = caps});
  if (!answer) return std::unexpected(error(ShopifyError::Kind::Parse, answer.error()));
  if (const json* errors = http::member_at(*answer, {"errors"}); errors && errors->is_array() && !errors->empty()) {
    return std::unexpected(graphql_error(*errors));
  }
  const auto data = answer->is_object() ? answer->find("data") : answer->end();
  if (data == answer->end()) return std::unexpected(error(ShopifyError::Kind::Parse, "No 'data' field in response"));
  // Moved out: a copy would walk the whole answer again.
  return std::move(*data);
}

std::expected<std::vector<ShopifyOrder>, ShopifyError> ShopifyGraphqlClient::fetch_tagged_orders(
    std::string_view tag) const {
  const std::string search = fmt::format("tag:{}", tag);
  std::vector<ShopifyOrder> orders;
  std::optional<std::string> cursor;
  http::PageWalk walk(bounds_);
  for (;;) {
    json variables = {{"queryStr", search}};
    if (cursor) variables["cursor"] = *cursor;
    auto data = post_query(kFetchTaggedOrders, variables, kOrdersCaps);
    if (!data) return std::unexpected(data.error());

    std::size_t page_bytes = 0;
    for (const json& node : http::array_at(*data, {"orders", "nodes"})) {
      const json* customer = http::member_at(node, {"customer"});
      if (!customer || customer->is_null()) continue;
      ShopifyOrder order = read_order(node, *customer);
      if (!order_fits(order)) {
        logf("[shopify-graphql] Refusing order {}: a field over {} bytes", log_id(order.legacy_resource_id),
             http::kMaxStoredFieldBytes);
        continue;
      }
      page_bytes += held_bytes(order);
      orders.push_back(std::move(order));
    }

    const json* more = http::member_at(*data, {"orders", "pageInfo", "hasNextPage"});
    if (!more || !more->is_boolean() || !more->get<bool>()) break;
    // Without a new cursor the next request would read a page already read.
    std::optional<std::string> next = http::non_empty_text(*data, {"orders", "pageInfo", "endCursor"});
    if (!next) break;
    if (auto refused = walk.refuse_next(*next, page_bytes)) {
      return std::unexpected(error(ShopifyError::Kind::GraphQl, fmt::format("orders not read whole: {}", *refused)));
    }
    cursor = std::move(next);
  }
  logf("[shopify-graphql] Fetched {} orders with tag '{}'", orders.size(), tag);
  return orders;
}

std::expected<std::vector<OrderReturn>, ShopifyError> ShopifyGraphqlClient::fetch_order_returns(
    std::string_view order_id) const {
  auto data = post_query(kOrderReturns, json{{"id", global_id(order_id, "Order")}}, kReturnsCaps);
  if (!data) return std::unexpected(data.error());

  std::vector<OrderReturn> returns;
  for (const json& node : http::array_at(*data, {"order", "returns", "nodes"})) {
    const std::string status_text = http::text_or_empty(node, {"status"});
    const std::optional<ReturnStatus> status = parse_return_status(status_text);
    if (!status) {
      return std::unexpected(error(ShopifyError::Kind::Parse, fmt::format("Unknown return status: {}", status_text)));
    }
    OrderReturn r{
        .id = http::text_or_empty(node, {"id"}), .name = http::text_or_empty(node, {"name"}), .status = *status};
    for (const json& item : http::array_at(node, {"returnLineItems", "nodes"})) {
      r.line_items.push_back(ReturnLineItem{.title = {}, .quantity = quantity_of(item)});
    }
    returns.push_back(std::move(r));
  }
  return returns;
}

std::expected<std::vector<ReverseDelivery>, ShopifyError> ShopifyGraphqlClient::fetch_return_tracking(
    std::string_view return_id) const {
  auto data = post_query(kReturnTracking, json{{"id", global_id(return_id, "Return")}}, kTrackingCaps);
  if (!data) return std::unexpected(data.error());

  std::vector<ReverseDelivery> deliveries;
  for (const json& order : http::array_at(*data, {"node", "reverseFulfillmentOrders", "nodes"})) {
    const bool completed = http::text_or_empty(order, {"status"}) == "COMPLETED";
    for (const json& delivery : http::array_at(order, {"reverseDeliveries", "nodes"})) {
      ReverseDeliveryStatus status;
      if (http::text_or_empty(delivery, {"deliverable", "tracking", "number"}).empty()) {
        status = {ReverseDeliveryStatus::Kind::Unknown, "no_tracking_number"};
      } else {
        status = {completed ? ReverseDeliveryStatus::Kind::Delivered : ReverseDeliveryStatus::Kind::InTransit, {}};
      }
      deliveries.push_back({http::text_or_empty(delivery, {"id"}), std::move(status)});
    }
  }
  return deliveries;
}

}  // namespace mw::shopify
