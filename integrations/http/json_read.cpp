#include "integrations/http/json_read.h"

namespace mw::http {

const nlohmann::json* member_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  const nlohmann::json* at = &value;
  for (const std::string_view key : keys) {
    if (!at->is_object()) return nullptr;
    const auto it = at->find(key);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

const nlohmann::json& array_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  static const nlohmann::json empty = nlohmann::json::array();
  const nlohmann::json* at = member_at(value, keys);
  return at && at->is_array() ? *at : empty;
}

std::string text_or_empty(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  const nlohmann::json* at = member_at(value, keys);
  return at && at->is_string() ? at->get<std::string>() : std::string();
}

std::optional<std::string> non_empty_text(const nlohmann::json& value, std::initializer_list<std::string_view> keys) {
  std::string text = text_or_empty(value, keys);
  if (text.empty()) return std::nullopt;
  return text;
}

std::expected<nlohmann::json, std::string> parse_json(std::string_view body) {
  try {
    return nlohmann::json::parse(body);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace mw::http
