#pragma once
// The bridge's port: 9876 unless SNAGROVE_PORT gives another.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mw::snagrove {

inline constexpr std::uint16_t kDefaultPort = 9876;

// A port as SNAGROVE_PORT may give it: decimal digits, optionally after one
// "+", from 0 to 65535, nothing else.
std::optional<std::uint16_t> parse_port(std::string_view text);

// SNAGROVE_PORT when it holds a valid port, else 9876.
std::uint16_t bridge_port();

}  // namespace mw::snagrove
