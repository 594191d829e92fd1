/*
 * Keeps the process's service addresses behind a mutex and builds a store's admin address from
 * them. The slug is checked before it enters the host name, so a dot or slash in it cannot change
 * the host.
 */
#include "integrations/http/endpoints.h"

#include <mutex>

namespace mw::http {
namespace {

std::mutex endpoints_mutex;
ServiceEndpoints current;  // guarded by endpoints_mutex

bool is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

ServiceEndpoints service_endpoints() {
  // The copy is made under the lock, so a later set cannot change strings a caller is reading.
  std::lock_guard lock(endpoints_mutex);
  return current;
}

void set_service_endpoints(ServiceEndpoints endpoints) {
  std::lock_guard lock(endpoints_mutex);
  current = std::move(endpoints);
}

bool is_dns_label(std::string_view slug) {
  if (slug.empty() || slug.size() > 63) return false;
  for (const char c : slug) {
    if (!is_label_char(c)) return false;
  }
  return true;
}

std::expected<std::string, std::string> store_admin_base_url(std::string_view slug) {
  if (!is_dns_label(slug)) {
    return std::unexpected(std::string("store slug must be a single DNS label (letters, digits and '-')"));
  }
  // Works on a copy, so the shared template keeps its placeholder; an address without one is
  // returned as it is.
  std::string base = service_endpoints().shopify_admin;
  constexpr std::string_view placeholder = "{slug}";
  if (const auto at = base.find(placeholder); at != std::string::npos) base.replace(at, placeholder.size(), slug);
  return base;
}

}  // namespace mw::http
