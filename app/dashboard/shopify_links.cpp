/*
 * Builds Shopify admin links from a store slug and an id. Both public link functions go through
 * `admin_url`, which refuses dot segments and percent-encodes the rest.
 */
#include "app/dashboard/shopify_links.h"

#include <fmt/format.h>

namespace mw {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

bool is_dot_segment(std::string_view part) { return part == "." || part == ".."; }

std::optional<std::string> admin_url(std::string_view store_slug, std::string_view kind, std::string_view id) {
  // Dots are unreserved, so the encoding would let "." and ".." through unchanged; they have to be
  // refused here.
  if (is_dot_segment(store_slug) || is_dot_segment(id)) return std::nullopt;
  return fmt::format("https://{}/store/{}/{}/{}", kShopifyAdminHost, percent_encode_component(store_slug), kind,
                     percent_encode_component(id));
}

}  // namespace

std::string percent_encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where `char` is signed, a byte above 0x7F would be negative and index outside `kHex`.
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first, then the low one: "/" is 0x2F, giving 2 and 15, so "%2F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::optional<std::string> shopify_customer_admin_url(std::string_view store_slug, std::string_view customer_id) {
  return admin_url(store_slug, "customers", customer_id);
}

std::optional<std::string> shopify_order_admin_url(std::string_view store_slug, std::string_view order_id) {
  return admin_url(store_slug, "orders", order_id);
}

}  // namespace mw
