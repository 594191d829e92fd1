#pragma once
// What the bridge publishes about the window's properties and callbacks, and
// the checks and texts every property or callback request goes through. The
// tables themselves come from the window's own table; these functions take
// them as they are. Pure functions, used on the bridge and the UI thread.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mw::snagrove {

// One property the bridge offers; `type` is "string", "int" or "bool".
struct PropertyInfo {
  std::string_view name;
  std::string_view type;
  bool readable = true;
  bool writable = false;
};

// One callback the bridge lists, with its argument type words in order.
struct CallbackInfo {
  std::string_view name;
  std::span<const std::string_view> args;
};

// {"callback_count","callbacks":[{"args","name"}],"properties":[{"name",
// "readable","type","writable"}],"property_count"}, tables in their order.
nlohmann::json registry_json(std::span<const PropertyInfo> properties, std::span<const CallbackInfo> callbacks);

// "Unknown property: '{}'. Available: {}" with the readable names.
std::string unknown_property_error(std::string_view name, std::span<const PropertyInfo> properties);
// "Property '{}' is read-only or unknown. Writable: {}" with the writable names.
std::string not_writable_error(std::string_view name, std::span<const PropertyInfo> properties);
// "Unknown callback: '{}'. Available: {}" with every listed name.
std::string unknown_callback_error(std::string_view name, std::span<const CallbackInfo> callbacks);

// A value to write, checked against its property's type before anything is
// set: "Expected string value", "Expected bool value", "Expected int value"
// (an integer within 64 bits, narrowed to its low 32 bits).
std::expected<std::string, std::string> string_value(const nlohmann::json& value);
std::expected<bool, std::string> bool_value(const nlohmann::json& value);
std::expected<std::int32_t, std::string> int_value(const nlohmann::json& value);

// {"set": name, "value": value as set}
nlohmann::json property_set_answer(std::string_view name, nlohmann::json value);

// Argument `index` of a callback request: "Expected int arg[i]" or
// "Expected string arg[i]" when missing or of another kind. An optional
// string argument is the empty text unless it is a JSON string.
std::expected<std::int32_t, std::string> int_arg(const std::vector<nlohmann::json>& args, std::size_t index);
std::expected<std::string, std::string> string_arg(const std::vector<nlohmann::json>& args, std::size_t index);
std::string optional_string_arg(const std::vector<nlohmann::json>& args, std::size_t index);

// {"invoked": name}, with "args": [value] for the callbacks that echo their
// one integer argument.
nlohmann::json callback_answer(std::string_view name, std::optional<std::int32_t> echoed_arg = std::nullopt);

// "Unknown element '{}'. Available elements: [window]"
std::string unknown_element_error(std::string_view name);

}  // namespace mw::snagrove
