#include "platform/url_opener.h"

#include "platform/process.h"
#include "platform/text.h"

namespace mw::platform {

bool is_https_url(std::string_view url) { return url.size() > 8 && text::to_lower(url.substr(0, 8)) == "https://"; }

bool is_https_url_on_host(std::string_view url, std::string_view host) {
  if (!is_https_url(url)) return false;
  const std::string_view rest = url.substr(8);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
  return !host.empty() && text::to_lower(authority) == text::to_lower(host);
}

bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = text::to_lower(url.substr(0, colon));
  if (scheme == "https") return url.substr(colon).starts_with("://") && url.size() > colon + 3;
  if (scheme == "discord") return url.size() > colon + 1;
  return false;
}

std::expected<void, std::string> open_url(std::string_view url) {
  if (!is_openable_url(url))
    return std::unexpected(std::string("refused to open a link that is neither https nor discord"));
  // A link never reaches the handler as an option.
  const std::string link(url);
  auto started = start_process("xdg-open", {link}, std::chrono::seconds(5));
  if (!started) return std::unexpected("xdg-open could not start: " + started.error());
  if (*started && **started != 0) return std::unexpected("xdg-open failed with exit code " + std::to_string(**started));
  return {};
}

}  // namespace mw::platform
