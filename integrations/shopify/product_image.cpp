/*
 * Looks up the address of one product's image with a single REST request, reading the token and
 * the shop's host from the environment on each call. The host and the product id must pass their
 * checks before the URL is built, so a bad setting or id sends no request. Every failure comes
 * back as none, just as a product without an image does; of these, only an answer with a member of
 * the wrong shape is logged here.
 */
#include "integrations/shopify/product_image.h"

#include <fmt/format.h>

#include <cstdlib>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/http/url_encoding.h"
#include "integrations/shopify/admin_api.h"
#include "platform/json_read.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::shopify {
namespace {

std::optional<std::string> utf8_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !text::is_valid_utf8(value)) return std::nullopt;
  // Copied, because a later change to the environment may overwrite the text getenv points to.
  return std::string(value);
}

// Dot-separated DNS labels with an optional ":port", so the setting names a
// host and nothing can follow it into the path.
bool is_host_name(std::string_view domain) {
  // "shop.example:8443" splits into the port "8443" and the host "shop.example"; a colon with
  // nothing after it is refused, as an empty port is no digits.
  if (const auto colon = domain.rfind(':'); colon != std::string_view::npos) {
    if (!http::is_ascii_digits(domain.substr(colon + 1))) return false;
    domain = domain.substr(0, colon);
  }
  if (domain.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = domain.find('.', start);
    // At the last label `dot` is npos, and the huge count makes substr stop at the end of the
    // text.
    if (!http::is_dns_label(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// "product", "image", "src": none where the store gives none (a product
// without an image has a null one); an error where a member has another type.
std::expected<std::optional<std::string>, std::string> image_source(const nlohmann::json& body) {
  if (!body.is_object()) return std::unexpected(std::string("the answer is not an object"));
  auto product = platform::object_member(body, "product");
  if (!product) return std::unexpected(std::move(product.error()));
  if (!*product) return std::nullopt;
  auto image = platform::object_member(**product, "image");
  if (!image) return std::unexpected(std::move(image.error()));
  if (!*image) return std::nullopt;
  return platform::text_member(**image, "src");
}

}  // namespace

std::optional<std::string> fetch_shopify_product_image(std::string_view shopify_product_id) {
  const auto token = utf8_env("SHOPIFY_ACCESS_TOKEN");
  if (!token) return std::nullopt;
  const auto domain = utf8_env("SHOPIFY_SHOP_DOMAIN");
  // Digits alone cannot add a path segment or a query to the URL below.
  if (!domain || !is_host_name(*domain) || !http::is_ascii_digits(shopify_product_id)) return std::nullopt;
  const http::Request request{
      .method = http::Method::Get,
      .url = fmt::format("https://{}/admin/api/{}/products/{}.json", *domain, kRestApiVersion, shopify_product_id),
      .headers = {access_token_header(*token)},
  };
  auto answer = http::send(request);
  if (!answer) return std::nullopt;
  auto body = platform::parse_json(answer->body);
  if (!body) return std::nullopt;
  auto src = image_source(*body);
  // Only a malformed answer lands here; a missing image or `src` is an empty optional inside a
  // good result and is returned unlogged.
  if (!src) {
    logf("[product-image] Refusing the store's answer for product {}: {}", shopify_product_id, src.error());
    return std::nullopt;
  }
  return std::move(*src);
}

}  // namespace mw::shopify
