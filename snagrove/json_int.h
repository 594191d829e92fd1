#pragma once
// Integers as the bridge takes them from JSON: a property write, a callback
// argument or a click coordinate. Used on the bridge and the UI thread alike.

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace mw::snagrove {

// The value of a JSON integer within the signed 64-bit range; nothing for a
// number with a fraction or an exponent, a larger integer, or any other kind.
std::optional<std::int64_t> json_int64(const nlohmann::json& value);

// The low 32 bits as a two's-complement value, with no range check: the form
// a 32-bit window value takes (2^32 + 2 gives 2, 2^31 gives -2^31).
constexpr std::int32_t low_32_bits(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace mw::snagrove
