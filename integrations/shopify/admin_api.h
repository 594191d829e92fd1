#pragma once
// What every Shopify Admin API caller shares: the error of the store clients,
// the API versions and the access-token header.

#include <string>
#include <string_view>

#include "integrations/http/http_client.h"

namespace mw::shopify {

inline constexpr std::string_view kGraphqlApiVersion = "2026-01";
inline constexpr std::string_view kRestApiVersion = "2024-01";

// The error of every store call; the message never holds the token.
struct ShopifyError {
  enum class Kind { Http, Parse, GraphQl, Throttled };
  Kind kind;
  std::string message;
  friend bool operator==(const ShopifyError&, const ShopifyError&) = default;
};

// "HTTP error: {}", "Parse error: {}", "GraphQL error: {}", "Throttled: {}".
std::string to_string(const ShopifyError& error);
// `Http("...")`, `Parse("...")`, `GraphQl("...")`, `Throttled("...")`.
std::string debug_form(const ShopifyError& error);

// "X-Shopify-Access-Token" marked secret, so the request follows no redirect.
http::Header access_token_header(std::string_view token);

}  // namespace mw::shopify
