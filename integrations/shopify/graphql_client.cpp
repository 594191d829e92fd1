#include "integrations/shopify/graphql_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "integrations/http/endpoints.h"
#include "integrations/http/graphql_errors.h"
#include "integrations/http/json_read.h"
#include "integrations/http/url_encoding.h"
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
// line items; 10 reverse fulfilment orders of 10 deliveries. An orders page
// keeps one order more than asked, so a longer page shows for what it is
// rather than being cut to look whole.
constexpr std::size_t kOrdersPerPage = 50;
constexpr http::ListCap kOrdersCaps[] = {{"nodes", kOrdersPerPage + 1}};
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

// A THROTTLED error asks to be called later; otherwise every message names
// the failure.
ShopifyError graphql_error(const http::GraphqlErrors& errors) {
  if (errors.throttled) return error(ShopifyError::Kind::Throttled, *errors.throttled);
  return error(ShopifyError::Kind::GraphQl, errors.joined());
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

// The object at the end of `path`, each member on the way an object:
// nullptr where one is absent or null, an error where one has another type.
std::expected<const json*, std::string> object_at(const json& value, std::initializer_list<std::string_view> path) {
  const json* at = &value;
  for (const std::string_view key : path) {
    if (at->is_null()) return nullptr;
    auto next = http::object_member(*at, key);
    if (!next) return std::unexpected(std::move(next.error()));
    if (*next == nullptr) return nullptr;
    at = *next;
  }
  return at;
}

// The elements of the array `key` of the object at `path`, each an object;
// none where a member on the way is absent or null.
std::expected<std::vector<const json*>, std::string> objects_at(const json& value,
                                                                std::initializer_list<std::string_view> path,
                                                                std::string_view key) {
  auto holder = object_at(value, path);
  if (!holder) return std::unexpected(std::move(holder.error()));
  std::vector<const json*> out;
  if (*holder == nullptr) return out;
  auto array = http::array_member(**holder, key);
  if (!array) return std::unexpected(std::move(array.error()));
  if (*array == nullptr) return out;
  for (const json& element : **array) {
    if (!element.is_object()) return std::unexpected(fmt::format("an element of `{}` is not an object", key));
    out.push_back(&element);
  }
  return out;
}

// The text member `key` into `out`, left as it is when absent or null; the
// error when the member has another type.
std::optional<std::string> read_text(const json& object, std::string_view key, std::string& out) {
  auto text = http::text_member(object, key);
  if (!text) return std::move(text.error());
  if (*text) out = std::move(**text);
  return std::nullopt;
}

std::optional<std::string> read_text(const json& object, std::string_view key, std::optional<std::string>& out) {
  auto text = http::text_member(object, key);
  if (!text) return std::move(text.error());
  out = std::move(*text);
  return std::nullopt;
}

std::optional<std::string> read_customer(const json& customer, ShopifyCustomer& c) {
  for (const auto& [key, field] : {std::pair{"legacyResourceId", &c.legacy_resource_id},
                                   std::pair{"firstName", &c.first_name}, std::pair{"lastName", &c.last_name}}) {
    if (auto refused = read_text(customer, key, *field)) return refused;
  }
  if (auto refused = read_text(customer, "email", c.email)) return refused;
  if (c.email && c.email->empty()) c.email.reset();
  return std::nullopt;
}

// One node of the orders page: none for an order without a customer, which
// the listing leaves out as the store's own; why it is refused when a field
// has another type than the store gives it, the order has no numeric id
// (its card and its fulfilments are keyed by it) or a field is over the cap.
std::expected<std::optional<ShopifyOrder>, std::string> read_order(const json& node) {
  if (!node.is_object()) return std::unexpected(std::string("the order is not an object"));
  ShopifyOrder order;
  std::optional<std::string> refused = read_text(node, "legacyResourceId", order.legacy_resource_id);
  if (!refused) refused = read_text(node, "name", order.name);
  if (!refused) refused = read_text(node, "displayFulfillmentStatus", order.display_fulfillment_status);
  if (refused) return std::unexpected(std::move(*refused));
  if (order.display_fulfillment_status && order.display_fulfillment_status->empty())
    order.display_fulfillment_status.reset();
  auto tags = http::array_member(node, "tags");
  if (!tags) return std::unexpected(std::move(tags.error()));
  if (*tags) {
    for (const json& tag : **tags) {
      if (!tag.is_string()) return std::unexpected(std::string("a tag is not a text"));
      order.tags.push_back(tag.get<std::string>());
    }
  }
  auto customer = http::object_member(node, "customer");
  if (!customer) return std::unexpected(std::move(customer.error()));
  if (auto bad = *customer ? read_customer(**customer, order.customer) : std::nullopt)
    return std::unexpected(fmt::format("its customer's {}", *bad));
  if (!http::is_ascii_digits(order.legacy_resource_id))
    return std::unexpected(std::string("its `legacyResourceId` is no numeric id"));
  if (!order_fits(order)) return std::unexpected(fmt::format("a field over {} bytes", http::kMaxStoredFieldBytes));
  if (!*customer) return std::nullopt;
  return order;
}

// A line item's quantity: 1 when the store gives none.
std::expected<std::int32_t, std::string> quantity_of(const json& item) {
  auto quantity = http::integer_member(item, "quantity");
  if (!quantity) return std::unexpected(std::move(quantity.error()));
  if (!*quantity) return 1;
  if (**quantity < std::numeric_limits<std::int32_t>::min() || **quantity > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(std::string("`quantity` is past 32 bits"));
  return static_cast<std::int32_t>(**quantity);
}

// One page of orders into `listing`, with the bytes its kept orders hold
// added to `page_bytes`: the cursor of the next page, none after the last.
// The error says why the page ends the listing short of whole: it is not a
// page of orders, or says nothing sure about what follows it.
std::expected<std::optional<std::string>, std::string> read_orders_page(const json& data,
                                                                        http::Listing<ShopifyOrder>& listing,
                                                                        std::size_t& page_bytes) {
  auto orders = object_at(data, {"orders"});
  if (!orders) return std::unexpected(std::move(orders.error()));
  if (*orders == nullptr) return std::unexpected(std::string("the answer holds no orders"));
  auto nodes = http::array_member(**orders, "nodes");
  if (!nodes) return std::unexpected(std::move(nodes.error()));
  if (*nodes == nullptr) return std::unexpected(std::string("the page holds no `nodes`"));
  for (std::size_t i = 0; i < std::min((*nodes)->size(), kOrdersPerPage); ++i) {
    const json& node = (**nodes)[i];
    auto order = read_order(node);
    if (!order) {
      const std::string id = log_id(http::text_or_empty(node, {"legacyResourceId"}));
      logf("[shopify-graphql] Refusing order {}: {}", id, order.error());
      listing.leave_out(fmt::format("refused order {}: {}", id, order.error()));
      continue;
    }
    if (!*order) continue;
    page_bytes += held_bytes(**order);
    listing.rows.push_back(std::move(**order));
  }
  // The orders past those asked for were not read, and a store that answers
  // otherwise than asked is not trusted about what follows either.
  if ((*nodes)->size() > kOrdersPerPage)
    return std::unexpected(fmt::format("it held more than the {} orders asked for", kOrdersPerPage));
  auto info = http::object_member(**orders, "pageInfo");
  if (!info) return std::unexpected(std::move(info.error()));
  if (*info == nullptr) return std::unexpected(std::string("the page has no `pageInfo`"));
  auto more = http::bool_member(**info, "hasNextPage");
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::unexpected(std::string("the page does not say whether more follow"));
  if (!**more) return std::nullopt;
  auto cursor = http::text_member(**info, "endCursor");
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  // Without a new cursor the next request would read a page already read.
  if (!*cursor || (*cursor)->empty()) return std::unexpected(std::string("the page claims more but gives no cursor"));
  return std::move(*cursor);
}

// An order's returns, read whole or refused.
std::expected<std::vector<OrderReturn>, std::string> read_returns(const json& data) {
  auto nodes = objects_at(data, {"order", "returns"}, "nodes");
  if (!nodes) return std::unexpected(std::move(nodes.error()));
  std::vector<OrderReturn> returns;
  for (const json* node : *nodes) {
    std::string status_text;
    OrderReturn r;
    std::optional<std::string> refused = read_text(*node, "status", status_text);
    if (!refused) refused = read_text(*node, "id", r.id);
    if (!refused) refused = read_text(*node, "name", r.name);
    if (refused) return std::unexpected(std::move(*refused));
    const std::optional<ReturnStatus> status = parse_return_status(status_text);
    if (!status) return std::unexpected(fmt::format("Unknown return status: {}", status_text));
    r.status = *status;
    auto items = objects_at(*node, {"returnLineItems"}, "nodes");
    if (!items) return std::unexpected(std::move(items.error()));
    for (const json* item : *items) {
      auto quantity = quantity_of(*item);
      if (!quantity) return std::unexpected(std::move(quantity.error()));
      r.line_items.push_back(ReturnLineItem{.title = {}, .quantity = *quantity});
    }
    returns.push_back(std::move(r));
  }
  return returns;
}

// A return's reverse deliveries, read whole or refused.
std::expected<std::vector<ReverseDelivery>, std::string> read_deliveries(const json& data) {
  auto orders = objects_at(data, {"node", "reverseFulfillmentOrders"}, "nodes");
  if (!orders) return std::unexpected(std::move(orders.error()));
  std::vector<ReverseDelivery> deliveries;
  for (const json* order : *orders) {
    std::string order_status;
    if (auto refused = read_text(*order, "status", order_status)) return std::unexpected(std::move(*refused));
    auto listed = objects_at(*order, {"reverseDeliveries"}, "nodes");
    if (!listed) return std::unexpected(std::move(listed.error()));
    for (const json* delivery : *listed) {
      ReverseDelivery d;
      if (auto refused = read_text(*delivery, "id", d.id)) return std::unexpected(std::move(*refused));
      // A deliverable of another kind than a shipping one answers as {}.
      auto tracking = object_at(*delivery, {"deliverable", "tracking"});
      if (!tracking) return std::unexpected(std::move(tracking.error()));
      std::string number;
      if (*tracking) {
        if (auto refused = read_text(**tracking, "number", number)) return std::unexpected(std::move(*refused));
      }
      if (number.empty()) {
        d.status = {ReverseDeliveryStatus::Kind::Unknown, "no_tracking_number"};
      } else {
        d.status = {order_status == "COMPLETED" ? ReverseDeliveryStatus::Kind::Delivered
                                                : ReverseDeliveryStatus::Kind::InTransit,
                    {}};
      }
      deliveries.push_back(std::move(d));
    }
  }
  return deliveries;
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
  if (!answer->is_object()) return std::unexpected(error(ShopifyError::Kind::Parse, "No 'data' field in response"));
  // Errors win over data: data beside them may be cut anywhere. An "errors"
  // of another shape is no answer this client can trust either.
  if (auto errors = http::graphql_errors(*answer)) return std::unexpected(graphql_error(*errors));
  const auto data = answer->find("data");
  if (data == answer->end()) return std::unexpected(error(ShopifyError::Kind::Parse, "No 'data' field in response"));
  if (!data->is_object() && !data->is_null())
    return std::unexpected(error(ShopifyError::Kind::Parse, "`data` is not an object"));
  // Moved out: a copy would walk the whole answer again.
  return std::move(*data);
}

std::expected<http::Listing<ShopifyOrder>, ShopifyError> ShopifyGraphqlClient::fetch_tagged_orders(
    std::string_view tag) const {
  const std::string search = fmt::format("tag:{}", tag);
  http::Listing<ShopifyOrder> listing;
  std::optional<std::string> cursor;
  http::PageWalk walk(bounds_);
  for (std::size_t page = 1;; ++page) {
    json variables = {{"queryStr", search}};
    if (cursor) variables["cursor"] = *cursor;
    auto data = post_query(kFetchTaggedOrders, variables, kOrdersCaps);
    if (!data) {
      if (page == 1) return std::unexpected(data.error());
      listing.leave_out(fmt::format("page {} was not read: {}", page, to_string(data.error())));
      break;
    }
    std::size_t page_bytes = 0;
    auto next = read_orders_page(*data, listing, page_bytes);
    if (!next) {
      listing.leave_out(fmt::format("page {}: {}", page, next.error()));
      break;
    }
    if (!*next) break;
    // A store that pages past a bound or back to a page it gave is not to
    // be believed about the orders it gave either: none of them is kept.
    if (auto refused = walk.refuse_next(**next, page_bytes)) {
      logf("[shopify-graphql] The orders listing stopped after page {}: {}", page, *refused);
      return std::unexpected(error(ShopifyError::Kind::Parse,
                                   fmt::format("the orders listing stopped after page {}: {}", page, *refused)));
    }
    cursor = std::move(*next);
  }
  logf("[shopify-graphql] Fetched {} orders with tag '{}'", listing.rows.size(), tag);
  return listing;
}

std::expected<std::vector<OrderReturn>, ShopifyError> ShopifyGraphqlClient::fetch_order_returns(
    std::string_view order_id) const {
  auto data = post_query(kOrderReturns, json{{"id", global_id(order_id, "Order")}}, kReturnsCaps);
  if (!data) return std::unexpected(data.error());
  auto returns = read_returns(*data);
  if (!returns) return std::unexpected(error(ShopifyError::Kind::Parse, returns.error()));
  return std::move(*returns);
}

std::expected<std::vector<ReverseDelivery>, ShopifyError> ShopifyGraphqlClient::fetch_return_tracking(
    std::string_view return_id) const {
  auto data = post_query(kReturnTracking, json{{"id", global_id(return_id, "Return")}}, kTrackingCaps);
  if (!data) return std::unexpected(data.error());
  auto deliveries = read_deliveries(*data);
  if (!deliveries) return std::unexpected(error(ShopifyError::Kind::Parse, deliveries.error()));
  return std::move(*deliveries);
}

}  // namespace mw::shopify
