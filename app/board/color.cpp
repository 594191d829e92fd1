/*
 * Reads colour text two hexadecimal digits at a time, one pair per channel, falling back to 255
 * where a pair cannot be read.
 */
#include "app/board/color.h"

#include <optional>

#include "integrations/github/project_recipients.h"

namespace mw {
namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Needs at least two characters; the caller's length check ensures them.
std::uint8_t channel(std::string_view two) {
  const auto high = hex_digit(two[0]);
  const auto low = hex_digit(two[1]);
  if (!high || !low) return 255;
  return static_cast<std::uint8_t>(*high * 16 + *low);
}

}  // namespace

Rgb parse_hex_color(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() < 6) return Rgb{};
  // For example, "#4a7cff" gives red 4*16+10 = 74, green 7*16+12 = 124 and blue 255.
  return Rgb{channel(text.substr(0, 2)), channel(text.substr(2, 2)), channel(text.substr(4, 2))};
}

}  // namespace mw
