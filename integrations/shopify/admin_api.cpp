/*
 * Keeps the two wordings of each store error kind in one table, which both text forms read, and
 * builds the header that carries the access token.
 */
#include "integrations/shopify/admin_api.h"

#include <fmt/format.h>

#include "platform/debug_form.h"

namespace mw::shopify {
namespace {

struct KindNames {
  std::string_view variant;
  std::string_view display_prefix;
};

KindNames names(ShopifyError::Kind kind) {
  switch (kind) {
    case ShopifyError::Kind::Http:
      return {"Http", "HTTP error: "};
    case ShopifyError::Kind::Parse:
      return {"Parse", "Parse error: "};
    case ShopifyError::Kind::GraphQl:
      return {"GraphQl", "GraphQL error: "};
    case ShopifyError::Kind::Throttled:
      return {"Throttled", "Throttled: "};
  }
  // Reached only by a value outside the enumerators; a new kind needs its own case above, or it
  // would read as an HTTP error.
  return {"Http", "HTTP error: "};
}

}  // namespace

std::string to_string(const ShopifyError& error) {
  return fmt::format("{}{}", names(error.kind).display_prefix, error.message);
}

std::string debug_form(const ShopifyError& error) { return debug_variant(names(error.kind).variant, error.message); }

http::Header access_token_header(std::string_view token) {
  return {"X-Shopify-Access-Token", std::string(token), true};
}

}  // namespace mw::shopify
