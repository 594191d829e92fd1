/*
 * Admits a key only when it is a single name component, and returns the same view, valid only
 * while the caller's text lives.
 */
#include "integrations/github/endpoint_path.h"

#include <fmt/format.h>

#include "platform/debug_form.h"

namespace mw::github {

std::expected<std::string_view, std::string> checked_key(std::string_view key) {
  if (key.empty() || key == "." || key == ".." || key.find_first_of("/\\:") != std::string_view::npos) {
    return std::unexpected(fmt::format("Invalid file key {}: it must be one name component", debug_quoted(key)));
  }
  return key;
}

}  // namespace mw::github
