#pragma once
// Links to a store's customer and order pages in the Shopify admin.

#include <optional>
#include <string>
#include <string_view>

namespace mw {

inline constexpr std::string_view kShopifyAdminHost = "admin.shopify.com";

// "https://admin.shopify.com/store/<slug>/customers/<id>". The slug and the id
// are each kept to one path component (see percent_encode_component); a slug
// or id of "." or ".." would climb the path, so it gives no link.
std::optional<std::string> shopify_customer_admin_url(std::string_view store_slug, std::string_view customer_id);
// "https://admin.shopify.com/store/<slug>/orders/<id>", same rules.
std::optional<std::string> shopify_order_admin_url(std::string_view store_slug, std::string_view order_id);

// Percent-encodes every byte outside the URL's unreserved set, so stored or
// remote text can never add a path segment, a query or a fragment. Slugs and
// numeric ids come out unchanged.
std::string percent_encode_component(std::string_view text);

}  // namespace mw
