#include "platform/field_bounds.h"

#include <fmt/format.h>

namespace mw::bounds {

std::string too_long(const FieldBound& bound) {
  return fmt::format("{} is too long (at most {} bytes)", bound.label, bound.max_bytes);
}

}  // namespace mw::bounds
