#pragma once
// Lenient readers of remote JSON answers: a member that is missing or of
// another type reads as empty, never as an error.

#include <nlohmann/json.hpp>

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace mw::http {

// The value at the end of a chain of object members, or nullptr.
const nlohmann::json* member_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The elements of the array at `keys`; empty when it is missing or no array.
const nlohmann::json& array_at(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, or "" when missing or not a text.
std::string text_or_empty(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// The text at `keys`, absent when missing, not a text, or empty.
std::optional<std::string> non_empty_text(const nlohmann::json& value, std::initializer_list<std::string_view> keys);

// Parses a whole body; the error is the reader's description.
std::expected<nlohmann::json, std::string> parse_json(std::string_view body);

}  // namespace mw::http
