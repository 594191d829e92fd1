#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding), as GitHub's contents API
// speaks it.

#include <expected>
#include <string>
#include <string_view>

namespace mw::github {

// No line breaks.
std::string base64_encode(std::string_view bytes);
// Strict: padding required, any byte outside the alphabet (line breaks
// included) is an error whose text names it and its offset.
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace mw::github
