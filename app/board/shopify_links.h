#pragma once
// Links to a store's customer and order pages in the Shopify admin.

#include <optional>
#include <string>
#include <string_view>

namespace mw {

inline constexpr std::string_view kShopifyAdminHost = "admin.shopify.com";

// "https://admin.shopify.com/store/<slug>/customers/<id>". Shopify's ids are
// digits: any other id gives no link. The slug is percent-encoded into one
// path component, so stored or remote text can never add a segment, a query
// or a fragment (slugs come out unchanged); a slug of "." or ".." would climb
// the path, so it gives no link.
std::optional<std::string> shopify_customer_admin_url(std::string_view store_slug, std::string_view customer_id);
// "https://admin.shopify.com/store/<slug>/orders/<id>", same rules.
std::optional<std::string> shopify_order_admin_url(std::string_view store_slug, std::string_view order_id);

}  // namespace mw
