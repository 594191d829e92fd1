/*
 * Words the message for a text past its bound and shortens composed texts to fit one.
 */
#include "platform/field_bounds.h"

#include <fmt/format.h>

namespace mw::bounds {

std::string too_long(const FieldBound& bound) {
  return fmt::format("{} is too long (at most {} bytes)", bound.label, bound.max_bytes);
}

std::string cut_to(const FieldBound& bound, std::string_view text) {
  if (within(bound, text)) return std::string(text);
  constexpr std::string_view kEllipsis = "…";
  // For a bound of 4096 the 3-byte ellipsis leaves 4093 bytes, fewer if that would split a
  // character.
  std::size_t cut = bound.max_bytes > kEllipsis.size() ? bound.max_bytes - kEllipsis.size() : 0;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + std::string(kEllipsis);
}

}  // namespace mw::bounds
