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

std::optional<std::string> product_id_text(const json& item) {
  const json* id = http::member_at(item, {"product_id"});
  if (!id) return std::nullopt;
  if (id->is_number()) return id->dump();
  if (id->is_string()) return id->get<std::string>();
  return std::nullopt;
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

}  // namespace

std::vector<Fulfillment> parse_fulfillments(const json& answer, std::string_view order_id) {
  std::vector<Fulfillment> out;
  for (const json& f : http::array_at(answer, {"fulfillments"})) {
    const json* status = http::member_at(f, {"status"});
    if (!status || !status->is_string()) continue;
    Fulfillment fulfillment{.order_id = std::string(order_id), .status = status->get<std::string>()};
    if (const json* s = http::member_at(f, {"shipment_status"}); s && s->is_string()) {
      fulfillment.shipment_status = s->get<std::string>();
    }
    for (const json& item : http::array_at(f, {"line_items"})) {
      if (auto id = product_id_text(item)) fulfillment.product_ids.push_back(std::move(*id));
    }
    if (!fulfillment_fits(fulfillment)) {
      logf("[shopify] Refusing a fulfilment of order {}: a field over {} bytes", log_id(order_id),
           http::kMaxStoredFieldBytes);
      continue;
    }
    out.push_back(std::move(fulfillment));
  }
  return out;
}

std::vector<TrackingMessage> parse_tracking_messages(const json& answer, std::string_view order_id) {
  std::vector<TrackingMessage> out;
  for (const json& f : http::array_at(answer, {"fulfillments"})) {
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
  return parse_fulfillments(*answer, order_id);
}

std::expected<std::vector<TrackingMessage>, ShopifyError> ShopifyClient::fetch_tracking_messages(
    std::string_view order_id) const {
  auto answer = get_fulfillments(order_id);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return parse_tracking_messages(*answer, order_id);
}

}  // namespace mw::shopify
