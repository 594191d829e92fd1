/*
 * Turns an environment setting into a port by a strict parse, so a bad setting gives the default,
 * not an error.
 */
#include "snagrove/port.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace mw::snagrove {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "80a" fails on `end` and "70000" on the range, which a 32-bit value can still hold.
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t bridge_port() {
  const char* value = std::getenv("SNAGROVE_PORT");
  if (!value) return kDefaultPort;
  return parse_port(value).value_or(kDefaultPort);
}

}  // namespace mw::snagrove
