#include "integrations/shopify/product_image.h"

#include <fmt/format.h>

#include <cstdlib>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/http/json_read.h"
#include "integrations/http/url_encoding.h"
#include "integrations/shopify/admin_api.h"
#include "platform/text.h"

namespace mw::shopify {
namespace {

std::optional<std::string> utf8_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !text::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// Dot-separated DNS labels with an optional ":port", so the setting names a
// host and nothing can follow it into the path.
bool is_host_name(std::string_view domain) {
  if (const auto colon = domain.rfind(':'); colon != std::string_view::npos) {
    if (!http::is_ascii_digits(domain.substr(colon + 1))) return false;
    domain = domain.substr(0, colon);
  }
  if (domain.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = domain.find('.', start);
    if (!http::is_dns_label(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<std::string> fetch_shopify_product_image(std::string_view shopify_product_id) {
  const auto token = utf8_env("SHOPIFY_ACCESS_TOKEN");
  if (!token) return std::nullopt;
  const auto domain = utf8_env("SHOPIFY_SHOP_DOMAIN");
  if (!domain || !is_host_name(*domain) || !http::is_ascii_digits(shopify_product_id)) return std::nullopt;
  const http::Request request{
      .method = http::Method::Get,
      .url = fmt::format("https://{}/admin/api/{}/products/{}.json", *domain, kRestApiVersion, shopify_product_id),
      .headers = {access_token_header(*token)},
  };
  auto answer = http::send(request);
  if (!answer) return std::nullopt;
  auto body = http::parse_json(answer->body);
  if (!body) return std::nullopt;
  const nlohmann::json* src = http::member_at(*body, {"product", "image", "src"});
  if (!src || !src->is_string()) return std::nullopt;
  return src->get<std::string>();
}

}  // namespace mw::shopify
