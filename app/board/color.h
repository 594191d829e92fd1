#pragma once
// Colours written as "#" and six hexadecimal digits (Purpose colours, chips).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mw {

// An opaque colour as 0xAARRGGBB with alpha 255.
struct Rgb {
  std::uint8_t red = 255, green = 255, blue = 255;

  std::uint32_t argb() const {
    return 0xff000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
  }
  bool operator==(const Rgb&) const = default;
};

// Leading "#"s dropped; fewer than six bytes left gives white; a channel whose
// two bytes are not hexadecimal is 255; bytes after the sixth are ignored.
Rgb parse_hex_color(std::string_view text);

}  // namespace mw
