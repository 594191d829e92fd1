/*
 * Builds both admin links through one helper that differs only in the page kind and gives no link
 * for a slug or id it refuses.
 */
#include "app/board/shopify_links.h"

#include <fmt/format.h>

#include "integrations/http/url_encoding.h"

namespace mw {
namespace {

bool is_dot_segment(std::string_view part) { return part == "." || part == ".."; }

// The kind goes into the path unencoded, so callers pass fixed words. Dot segments are refused
// first because a dot needs no escaping in a URL.
std::optional<std::string> admin_url(std::string_view store_slug, std::string_view kind, std::string_view id) {
  if (is_dot_segment(store_slug) || !http::is_ascii_digits(id)) return std::nullopt;
  return fmt::format("https://{}/store/{}/{}/{}", kShopifyAdminHost, http::percent_encode(store_slug), kind,
                     http::percent_encode(id));
}

}  // namespace

std::optional<std::string> shopify_customer_admin_url(std::string_view store_slug, std::string_view customer_id) {
  return admin_url(store_slug, "customers", customer_id);
}

std::optional<std::string> shopify_order_admin_url(std::string_view store_slug, std::string_view order_id) {
  return admin_url(store_slug, "orders", order_id);
}

}  // namespace mw
