/*
 * Reads one order's fulfilments over REST and turns the JSON into Fulfillment records or tracking
 * messages; the tagged orders come from the GraphQL client. Both fetch methods go through
 * get_fulfillments, which sends the request and parses the body, then hand the JSON to a parser
 * that does no network work. The parsers report plain text errors, which the fetch methods wrap as
 * Kind::Parse, while a refused slug or order id and a failed request become Kind::Http. The client
 * keeps only the slug and token between calls, so its methods may be called in any order.
 */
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

// A line item's "product_id": digits of a number, a text, or none (null, absent).
std::expected<std::optional<std::string>, std::string> product_id_text(const json& item) {
  if (!item.is_object()) return std::unexpected(std::string("a line item is not an object"));
  const auto id = item.find("product_id");
  // An integer is written out as its digits, so 632910392 becomes the text "632910392". Everything
  // else, a number with a fraction included, is left to text_member to accept or refuse.
  if (id != item.end() && id->is_number_integer()) return id->dump();
  return http::text_member(item, "product_id");
}

// A tracking detail's "message"; without that member its "status"; a null
// message, or neither, is "unknown".
std::expected<std::string, std::string> tracking_message(const json& detail) {
  if (!detail.is_object()) return std::unexpected(std::string("a tracking detail is not an object"));
  // contains is also true for a null member, so {"message": null, "status": "x"} reads "message"
  // and ends as "unknown"; "status" is used only when "message" is absent.
  const bool has_message = detail.contains("message");
  auto text = http::text_member(detail, has_message ? "message" : "status");
  if (!text) return std::unexpected(std::move(text.error()));
  return std::move(*text).value_or("unknown");
}

// Each text is measured by itself, not their sum; an absent shipment status counts as an empty
// text.
bool fulfillment_fits(const Fulfillment& f) {
  return http::fits({f.status, f.shipment_status.value_or("")}) &&
         std::ranges::all_of(f.product_ids, [](const std::string& id) { return http::fits({id}); });
}

// The answer's "fulfillments" entries: none when the member is absent or
// null, else an array of objects, or the answer is refused whole.
std::expected<std::vector<const json*>, std::string> fulfillment_entries(const json& answer) {
  if (!answer.is_object()) return std::unexpected(std::string("the answer is not an object"));
  auto entries = http::array_member(answer, "fulfillments");
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<const json*> out;
  if (*entries == nullptr) return out;
  for (const json& entry : **entries) {
    if (!entry.is_object()) return std::unexpected(std::string("a fulfilment is not an object"));
    // The pointers lead into `answer`, so the result is usable only while the caller keeps that
    // JSON alive and unchanged.
    out.push_back(&entry);
  }
  return out;
}

// Has three outcomes: an error refuses the whole answer, an empty optional drops just this entry,
// and a value is kept.
std::expected<std::optional<Fulfillment>, std::string> read_fulfillment(const json& entry, std::string_view order_id) {
  auto status = http::text_member(entry, "status");
  if (!status) return std::unexpected(std::move(status.error()));
  auto shipment_status = http::text_member(entry, "shipment_status");
  if (!shipment_status) return std::unexpected(std::move(shipment_status.error()));
  auto items = http::array_member(entry, "line_items");
  if (!items) return std::unexpected(std::move(items.error()));
  std::vector<std::string> product_ids;
  if (*items) {
    // The items are read before the status is looked at, so a malformed product id refuses the
    // answer even when its entry would have been dropped. Items without an id add nothing, and
    // repeated ids are kept.
    for (const json& item : **items) {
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
  // Measured on the finished record, after the texts were moved into it; an entry without a status
  // has already returned and is not measured.
  if (!fulfillment_fits(fulfillment))
    return std::unexpected(fmt::format("a field over {} bytes", http::kMaxStoredFieldBytes));
  return fulfillment;
}

}  // namespace

std::expected<std::vector<Fulfillment>, std::string> parse_fulfillments(const json& answer, std::string_view order_id) {
  auto entries = fulfillment_entries(answer);
  if (!entries) return std::unexpected(std::move(entries.error()));
  std::vector<Fulfillment> out;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    auto fulfillment = read_fulfillment(*(*entries)[i], order_id);
    // The index counts the answer's entries, dropped ones included: if entry 0 has no status and
    // entry 1 is malformed, the message says "fulfilment 1".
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
  for (std::size_t i = 0; i < entries->size(); ++i) {
    // Only the tracking details are read here, so an entry that parse_fulfillments drops or
    // refuses for its other members can still give messages.
    auto details = http::array_member(*(*entries)[i], "tracking_details");
    if (!details) return std::unexpected(fmt::format("fulfilment {}: {}", i, details.error()));
    if (!*details) continue;
    for (const json& detail : **details) {
      auto message = tracking_message(detail);
      if (!message) return std::unexpected(fmt::format("fulfilment {}: {}", i, message.error()));
      out.emplace_back(std::string(order_id), std::move(*message));
    }
  }
  return out;
}

ShopifyClient::ShopifyClient(std::string store_slug, std::string access_token)
    : store_slug_(std::move(store_slug)), access_token_(std::move(access_token)) {}

std::expected<std::string, ShopifyError> ShopifyClient::rest_base_url() const {
  auto base = http::store_admin_base_url(store_slug_);
  // A slug that gives no host is reported as Kind::Http although nothing was sent, so callers
  // handle it like a failed request.
  if (!base) return std::unexpected(ShopifyError{ShopifyError::Kind::Http, base.error()});
  return fmt::format("{}/admin/api/{}", *base, kRestApiVersion);
}

std::expected<http::Listing<ShopifyOrder>, ShopifyError> ShopifyClient::orders_by_tag(std::string_view tag) const {
  // A GraphQL client is built for each call from the same slug and token, so nothing carries over
  // from one listing to the next.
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
  // The parse result carries a text error and this method a ShopifyError, so the JSON is moved out
  // and wrapped anew instead of returning `answer` itself.
  return std::move(*answer);
}

std::expected<std::vector<Fulfillment>, ShopifyError> ShopifyClient::fetch_fulfillments(
    std::string_view order_id) const {
  auto answer = get_fulfillments(order_id);
  if (!answer) return std::unexpected(std::move(answer.error()));
  // The records take the order id from the caller's argument, not from the answer. `answer` must
  // outlive this call, since the parser works through pointers into it.
  auto read = parse_fulfillments(*answer, order_id);
  if (!read) return std::unexpected(ShopifyError{ShopifyError::Kind::Parse, std::move(read.error())});
  return std::move(*read);
}

std::expected<std::vector<TrackingMessage>, ShopifyError> ShopifyClient::fetch_tracking_messages(
    std::string_view order_id) const {
  // Sends its own request: fetching both the fulfilments and the messages of one order asks the
  // store twice, and the two answers may differ if the order changed in between.
  auto answer = get_fulfillments(order_id);
  if (!answer) return std::unexpected(std::move(answer.error()));
  auto read = parse_tracking_messages(*answer, order_id);
  if (!read) return std::unexpected(ShopifyError{ShopifyError::Kind::Parse, std::move(read.error())});
  return std::move(*read);
}

}  // namespace mw::shopify
