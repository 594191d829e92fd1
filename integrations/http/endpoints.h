#pragma once
// Where the remote services live. The program keeps the real hosts (the
// defaults); tests point them at mock servers on 127.0.0.1. This is the only
// thing that differs between the two.

#include <expected>
#include <string>
#include <string_view>

namespace mw::http {

// Base addresses without a trailing slash. `shopify_admin` holds "{slug}",
// which becomes the checked store slug.
struct ServiceEndpoints {
  std::string shopify_admin = "https://{slug}.myshopify.com";
  std::string discord_api = "https://discord.com";
  std::string discord_cdn = "https://cdn.discordapp.com";
};

// Read by any thread; set once before the clients run (start-up, test set-up).
ServiceEndpoints service_endpoints();
void set_service_endpoints(ServiceEndpoints endpoints);

// True when `slug` is one DNS label: 1 to 63 of [A-Za-z0-9-].
bool is_dns_label(std::string_view slug);

// The store's admin base address ("https://<slug>.myshopify.com"), or an error
// text when the slug is not one DNS label, so that no request can go elsewhere.
std::expected<std::string, std::string> store_admin_base_url(std::string_view slug);

}  // namespace mw::http
