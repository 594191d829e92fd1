#pragma once
// The picture of a Shopify product, for a product created from the product
// lookup dialog. Reads the store and token from the environment; called on
// the lookup's image worker thread, which it blocks for one request.

#include <optional>
#include <string>
#include <string_view>

namespace mw::shopify {

// The address under "product"."image"."src" of the store's product
// "/admin/api/2024-01/products/{id}.json", or none. The store is
// SHOPIFY_SHOP_DOMAIN (its whole admin host name, a port allowed), the token
// SHOPIFY_ACCESS_TOKEN; either one missing, not UTF-8 or not of its form
// (a host name; a product id of digits) sends nothing. Every failure gives
// none, silently but for an answer whose members have another type than the
// store gives them, which is logged with the product id.
std::optional<std::string> fetch_shopify_product_image(std::string_view shopify_product_id);

}  // namespace mw::shopify
