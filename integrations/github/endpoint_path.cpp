#include "integrations/github/endpoint_path.h"

#include <fmt/format.h>

#include "platform/debug_form.h"

namespace mw::github {

std::string percent_encode_segment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(segment.size());
  for (const char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::expected<std::string_view, std::string> checked_key(std::string_view key) {
  if (key.empty() || key == "." || key == ".." || key.find_first_of("/\\:") != std::string_view::npos) {
    return std::unexpected(fmt::format("Invalid file key {}: it must be one name component", debug_quoted(key)));
  }
  return key;
}

}  // namespace mw::github
