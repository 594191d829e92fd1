#include "snagrove/json_int.h"

#include <limits>

namespace mw::snagrove {

std::optional<std::int64_t> json_int64(const nlohmann::json& value) {
  // The reader keeps integers above the signed range as unsigned and turns
  // anything written with a fraction or an exponent into a float.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace mw::snagrove
