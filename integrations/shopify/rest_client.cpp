#include "integrations/shopify/rest_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "integrations/http/endpoints.h"
#include "integrations/http/json_read.h"
#include "integrations/http/url_encoding.h"
#include "platform/log.h"

namespace mw::shopify {
namespace {

using nlohmann::json;

// What a refused value is, for the error: "an object", "a number", "null".
std::string_view kind_of(const json& value) {
  switch (value.type()) {
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "an array";
    case json::value_t::string:
      return "a text";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::null:
      return "null";
    default:
      return value.is_number() ? "a number" : "a value of another kind";
  }
}

// A member that is absent or null reads as absent; any other type but a
// text is no fulfilment this program can read.
std::expected<std::optional<std::string>, std::string> optional_text(const json& entry, std::string_view member) {
  const json* value = http::member_at(entry, {member});
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_string()) return std::unexpected(fmt::format("\"{}\" is {}", member, kind_of(*value)));
  return value->get<std::string>();
}

// A line item's "product_id": digits of a number, a text, or none (null, absent).
std::expected<std::optional<std::string>, std::string> product_id_text(const json& item) {
  if (!item.is_object()) return std::unexpected(fmt::format("a line item is {}", kind_of(item)));
  const json* id = http::member_at(item, {"product_id"});
  if (id && id->is_number()) return id->dump();
  return optional_text(item, "product_id");
}

std::string tracking_message(const json& detail) {
  if (const json* message = http::member_at(detail, {"message"})) {
    return message->is_string() ? message->get<std::string>() : "unknown";
  }
  const json* status = http::member_at(detail, {"status"});
  return status && status->is_string() ? status->get<std::string>() : "unknown";
}

bool fulfillment_fits(const Fulfillment& f) {
  return http::fits({f.status, f.shipment_status.value_or("")}) &&
         std::ranges::all_of(f.product_ids, [](const std::string& id) { return http::fits({id}); });
}

// The answer's "fulfillments" entries: none when the member is absent, else
// an array of objects, or the answer is refused whole.
std::expected<const json*, std::string> fulfillment_entries(const json& answer) {
  static const json kNone = json::array();
  if (!answer.is_object()) return std::unexpected(fmt::format("the answer is {}", kind_of(answer)));
  const json* entries = http::member_at(answer, {"fulfillments"});
  if (!entries) return &kNone;
  if (!entries->is_array()) return std::unexpected(fmt::format("\"fulfillments\" is {}", kind_of(*entries)));
  for (const json& entry : *entries) {
    if (!entry.is_object()) return std::unexpected(fmt::format("a fulfilment is {}", kind_of(entry)));
  }
  return entries;
}

std::expected<std::optional<Fulfillment>, std::string> read_fulfillment(const json& entry, std::string_view order_id) {
  auto status = optional_text(entry, "status");
  if (!status) return std::unexpected(std::move(status.error()));
  auto shipment_status = optional_text(entry, "shipment_status");
  if (!shipment_status) return std::unexpected(std::move(shipment_status.error()));
  const json* items = http::member_at(entry, {"line_items"});
  if (items && !items->is_null() && !items->is_array())
    return std::unexpected(fmt::format("\"line_items\" is {}", kind_of(*items)));
  std::vector<std::string> product_ids;
  if (items && items->is_array()) {
    for (const json& item : *items) {
      auto id = product_id_text(item);
      if (!id) return std::unexpected(std::move(id.error()));
      if (*id) product_ids.push_back(std::move(**id));
    }
  }
  // Without a status there is nothing to project; its tracking still counts.
  if (!*status) return std::nullopt;
  Fulfillment fulfillment{.order_id = std::string(order_id),
                          .status = std::move(**status),
                          .shipment_status = std::move(*shipment_status),
                          .product_ids = std::move(product_ids)};
  if (!fulfillment_fits(fulfillment))
    return std::unexpected(fmt::format("a field over {} bytes", http::kMaxStoredFieldBytes));
  return fulfillment;
}

}  // namespace

std::expected<std::vector<Fulfillment>, std::string> parse_fulfillments(const json& answer, std::string_view order_id) {
  auto entries = fulfillment_entries(answer);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<Fulfillment> out;
  for (std::size_t i = 0; i < (*entries)->size(); ++i) {
    auto fulfillment = read_fulfillment((**entries)[i], order_id);
    if (!fulfillment) return std::unexpected(fmt::format("fulfilment {}: {}", i, fulfillment.error()));
    if (*fulfillment) out.push_back(std::move(**fulfillment));
  }
  return out;
}

std::expected<std::vector<TrackingMessage>, std::string> parse_tracking_messages(const json& answer,
                                                                                 std::string_view order_id) {
  auto entries = fulfillment_entries(answer);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<TrackingMessage> out;
  for (const json& f : **entries) {
    for (const json& detail : http::array_at(f, {"tracking_details"})) {
      out.emplace_back(std::string(order_id), tracking_message(detail));
    }
  }
  return out;
}

ShopifyClient::ShopifyClient(std::string store_slug, std::string access_token)
    : store_slug_(std::move(store_slug)), access_token_(std::move(access_token)) {}

std::expected<std::string, ShopifyError> ShopifyClient::rest_base_url() const {
  auto base = http::store_admin_base_url(store_slug_);
  if (!base) return std::unexpected(ShopifyError{ShopifyError::Kind::Http, base.error()});
  return fmt::format("{}/admin/api/{}", *base, kRestApiVersion);
}

std::expected<std::vector<ShopifyOrder>, ShopifyError> ShopifyClient::orders_by_tag(std::string_view tag) const {
  auto orders = ShopifyGraphqlClient(store_slug_, access_token_).fetch_tagged_orders(tag);
  if (!orders) logf("[shopify] GraphQL orders_by_tag failed: {}", to_string(orders.error()));
  return orders;
}

std::expected<json, ShopifyError> ShopifyClient::get_fulfillments(std::string_view order_id) const {
  // Order ids are numeric; anything else would change the path.
  if (!http::is_ascii_digits(order_id)) {
    return std::unexpected(ShopifyError{ShopifyError::Kind::Http, "order id is not numeric"});
  }
  auto base = rest_base_url();
  if (!base) return std::unexpected(base.error());
  auto response = http::send({
      .url = fmt::format("{}/orders/{}/fulfillments.json", *base, order_id),
      .headers = {access_token_header(access_token_)},
  });
  if (!response) return std::unexpected(ShopifyError{ShopifyError::Kind::Http, response.error().message});
  auto answer = http::parse_json(response->body);
  if (!answer) return std::unexpected(ShopifyError{ShopifyError::Kind::Parse, std::move(answer.error())});
  return std::move(*answer);
}

std::expected<std::vector<Fulfillment>, ShopifyError> ShopifyClient::fetch_fulfillments(
    std::string_view order_id) const {
  auto answer = get_fulfillments(order_id);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto read = parse_fulfillments(*answer, order_id);
  if (!read) return std::unexpected(ShopifyError{ShopifyError::Kind::Parse, std::move(read.error())});
  return std::move(*read);
}

std::expected<std::vector<TrackingMessage>, ShopifyError> ShopifyClient::fetch_tracking_messages(
    std::string_view order_id) const {
  auto answer = get_fulfillments(order_id);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto read = parse_tracking_messages(*answer, order_id);
  if (!read) return std::unexpected(ShopifyError{ShopifyError::Kind::Parse, std::move(read.error())});
  return std::move(*read);
}

}  // namespace mw::shopify
