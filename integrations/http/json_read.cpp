/*
 * Passes a service's answer to the platform's JSON reader with the caller's list caps, and checks
 * text lengths.
 */
#include "integrations/http/json_read.h"

namespace mw::http {

std::expected<nlohmann::json, std::string> parse_json(std::string_view body, const JsonBounds& bounds) {
  return platform::parse_json(body, bounds.caps);
}

std::expected<std::vector<nlohmann::json>, std::string> parse_json_sequence(std::string_view text,
                                                                            const JsonBounds& bounds) {
  return platform::parse_json_sequence(text, bounds.caps);
}

bool fits(std::initializer_list<std::string_view> texts, std::size_t max_bytes) {
  for (const std::string_view text : texts) {
    // The size is in bytes, not characters; a text of exactly `max_bytes` fits, and an empty list
    // does too.
    if (text.size() > max_bytes) return false;
  }
  return true;
}

}  // namespace mw::http
