#pragma once
// Proving that a Shopify access token works for a store before the settings
// dialog stores it: one read of the store's "shop.json". The settings save
// calls it on its worker, which it blocks for up to 8 seconds.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace mw::shopify {

inline constexpr std::chrono::milliseconds kTokenCheckTimeout = std::chrono::seconds(8);

inline constexpr std::string_view kTokenCheckConnectionError = "Connection error — check your network and store slug";
inline constexpr std::string_view kTokenCheckInvalidToken = "Invalid token — check your Shopify access token";

// Success when the store answers with a 2xx status and its shop: a body
// that is JSON, read as every answer is, with a "shop" object; any other 2xx
// body is "Shopify API error ({})" with its status. No answer (and a slug
// that is not one DNS label, which is never sent) gives the connection error,
// 401 the invalid-token text, any other status "Shopify API error ({})" with
// the status code. A redirect counts as an error status: the token request
// never follows it, so it proves nothing about the token.
std::expected<void, std::string> check_shopify_token(std::string_view store_slug, std::string_view token,
                                                     std::chrono::milliseconds time_limit = kTokenCheckTimeout);

}  // namespace mw::shopify
