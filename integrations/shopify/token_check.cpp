/*
 * Asks the store for its shop record with the given token and turns the outcome into success or a
 * text for the user. The address is built first, then one request is sent, and the answer's body
 * or the error's status decides the result; nothing is kept between calls.
 */
#include "integrations/shopify/token_check.h"

#include <fmt/format.h>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/shopify/admin_api.h"
#include "platform/json_read.h"

namespace mw::shopify {

std::expected<void, std::string> check_shopify_token(std::string_view store_slug, std::string_view token,
                                                     std::chrono::milliseconds time_limit) {
  auto base = http::store_admin_base_url(store_slug);
  // The slug's own error is replaced by the connection text, which already tells the user to check
  // the slug.
  if (!base) return std::unexpected(std::string(kTokenCheckConnectionError));
  const http::Request request{
      .method = http::Method::Get,
      .url = fmt::format("{}/admin/api/{}/shop.json", *base, kRestApiVersion),
      .headers = {access_token_header(token)},
      .connect_timeout = time_limit,
      .total_timeout = time_limit,
  };
  auto answer = http::send(request);
  if (answer) {
    // Only the store's own answer proves the token: a 2xx from anything
    // else in the way (a portal, a proxy's page) is no shop.
    auto body = platform::parse_json(answer->body);
    auto shop = body ? platform::object_member(*body, "shop") : std::unexpected(body.error());
    // Both must hold: the member was readable and it is there. A 200 whose JSON has no "shop" ends
    // as "Shopify API error (200)".
    if (shop && *shop) return {};
    return std::unexpected(fmt::format("Shopify API error ({})", answer->status));
  }
  switch (answer.error().status) {
    // Status 0 stands for a request that got no answer.
    case 0:
      return std::unexpected(std::string(kTokenCheckConnectionError));
    case 401:
      return std::unexpected(std::string(kTokenCheckInvalidToken));
    default:
      return std::unexpected(fmt::format("Shopify API error ({})", answer.error().status));
  }
}

}  // namespace mw::shopify
