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

namespace {

bool has_openable_scheme(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string scheme = text::to_lower(url.substr(0, colon));
  if (scheme == "https") return url.substr(colon).starts_with("://") && url.size() > colon + 3;
  if (scheme == "discord") return url.size() > colon + 1;
  return false;
}

// A user part ("user:password@") in the authority. Everything up to the
// first "/", "?" or "#" is taken as the authority, so a backslash, which some
// readers end the host at and others do not, cannot hide one.
bool has_credentials(std::string_view url) {
  const auto slashes = url.find("//");
  if (slashes == std::string_view::npos || slashes != url.find(':') + 1) return false;
  const std::string_view rest = url.substr(slashes + 2);
  return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

}  // namespace

// A control character (C1 included) could let a handler cut the link there
// or read it as something else.
bool is_openable_url(std::string_view url) {
  return has_openable_scheme(url) && !text::has_control_chars(url) && !has_credentials(url);
}

std::expected<void, std::string> open_url(std::string_view url) {
  if (!has_openable_scheme(url))
    return std::unexpected(std::string("refused to open a link that is neither https nor discord"));
  if (!is_openable_url(url))
    return std::unexpected(std::string("refused to open a link that carries credentials or control characters"));
  // A link never reaches the handler as an option.
  const std::string link(url);
  auto started = start_process("xdg-open", {link}, std::chrono::seconds(5));
  if (!started) return std::unexpected("xdg-open could not start: " + started.error());
  if (*started && **started != 0) return std::unexpected("xdg-open failed with exit code " + std::to_string(**started));
  return {};
}

}  // namespace mw::platform
