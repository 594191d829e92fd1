/*
 * Shortens the reasons for a partial listing to one log line: five reasons a to e give "a; b; c;
 * and 2 more", and none give an empty text.
 */
#include "integrations/http/listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>

namespace mw::http {

std::string left_out_summary(const std::vector<std::string>& left_out) {
  constexpr std::size_t kShown = 3;
  std::string line;
  const std::size_t shown = std::min(left_out.size(), kShown);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) line += "; ";
    line += left_out[i];
  }
  if (left_out.size() > shown) line += fmt::format("; and {} more", left_out.size() - shown);
  return line;
}

}  // namespace mw::http
