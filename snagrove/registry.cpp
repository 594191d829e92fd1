/*
 * Builds the JSON listing of properties and callbacks, the error texts that name what is on offer,
 * and the typed checks on incoming values. The checks hand failures back as std::expected errors,
 * so a caller can stop before it changes anything. Integers go through json_int64 first, which
 * refuses fractions and values beyond 64 bits, and only then through low_32_bits. No state is kept
 * between calls; tables and arguments belong to the caller.
 */
#include "snagrove/registry.h"

#include <fmt/format.h>

#include "snagrove/json_int.h"

namespace mw::snagrove {

using nlohmann::json;

namespace {

// `keep` picks the rows that are named, so one loop serves the readable, writable and unfiltered
// lists; with no row kept the result is empty.
template <class Rows, class Keep>
std::string joined_names(const Rows& rows, Keep keep) {
  std::string out;
  for (const auto& row : rows) {
    if (!keep(row)) continue;
    if (!out.empty()) out += ", ";
    out += row.name;
  }
  return out;
}

// The pointer points into `args` and is good only while that vector lives unchanged; null means
// the request gave too few arguments.
const json* arg_at(const std::vector<json>& args, std::size_t index) {
  return index < args.size() ? &args[index] : nullptr;
}

}  // namespace

json registry_json(std::span<const PropertyInfo> properties, std::span<const CallbackInfo> callbacks) {
  // Starting from an explicit array makes an empty table come out as [] and not null.
  json property_list = json::array();
  for (const PropertyInfo& p : properties) {
    property_list.push_back(
        json{{"name", p.name}, {"readable", p.readable}, {"type", p.type}, {"writable", p.writable}});
  }
  json callback_list = json::array();
  for (const CallbackInfo& c : callbacks) {
    json args = json::array();
    for (std::string_view type : c.args) args.push_back(type);
    callback_list.push_back(json{{"args", std::move(args)}, {"name", c.name}});
  }
  return json{{"callback_count", callbacks.size()},
              {"callbacks", std::move(callback_list)},
              {"properties", std::move(property_list)},
              {"property_count", properties.size()}};
}

std::string unknown_property_error(std::string_view name, std::span<const PropertyInfo> properties) {
  return fmt::format("Unknown property: '{}'. Available: {}", name,
                     joined_names(properties, [](const PropertyInfo& p) { return p.readable; }));
}

std::string not_writable_error(std::string_view name, std::span<const PropertyInfo> properties) {
  return fmt::format("Property '{}' is read-only or unknown. Writable: {}", name,
                     joined_names(properties, [](const PropertyInfo& p) { return p.writable; }));
}

std::string unknown_callback_error(std::string_view name, std::span<const CallbackInfo> callbacks) {
  return fmt::format("Unknown callback: '{}'. Available: {}", name,
                     joined_names(callbacks, [](const CallbackInfo&) { return true; }));
}

std::expected<std::string, std::string> string_value(const json& value) {
  if (!value.is_string()) return std::unexpected(std::string("Expected string value"));
  return value.get<std::string>();
}

std::expected<bool, std::string> bool_value(const json& value) {
  if (!value.is_boolean()) return std::unexpected(std::string("Expected bool value"));
  return value.get<bool>();
}

std::expected<std::int32_t, std::string> int_value(const json& value) {
  const std::optional<std::int64_t> wide = json_int64(value);
  // 4294967298 passes as a 64-bit integer and comes back as 2, while 1.0 is refused because JSON
  // reading made it a float.
  if (!wide) return std::unexpected(std::string("Expected int value"));
  return low_32_bits(*wide);
}

json property_set_answer(std::string_view name, json value) { return json{{"set", name}, {"value", std::move(value)}}; }

std::expected<std::int32_t, std::string> int_arg(const std::vector<json>& args, std::size_t index) {
  const json* arg = arg_at(args, index);
  // A missing argument and one of the wrong kind both end as an empty optional, so they share one
  // error text.
  const std::optional<std::int64_t> wide = arg ? json_int64(*arg) : std::nullopt;
  if (!wide) return std::unexpected(fmt::format("Expected int arg[{}]", index));
  return low_32_bits(*wide);
}

std::expected<std::string, std::string> string_arg(const std::vector<json>& args, std::size_t index) {
  const json* arg = arg_at(args, index);
  if (!arg || !arg->is_string()) return std::unexpected(fmt::format("Expected string arg[{}]", index));
  return arg->get<std::string>();
}

std::string optional_string_arg(const std::vector<json>& args, std::size_t index) {
  const json* arg = arg_at(args, index);
  return arg && arg->is_string() ? arg->get<std::string>() : std::string();
}

json callback_answer(std::string_view name, std::optional<std::int32_t> echoed_arg) {
  json answer{{"invoked", name}};
  // Without an echoed value the member is left out altogether, not sent as null or an empty list.
  if (echoed_arg) answer["args"] = json::array({*echoed_arg});
  return answer;
}

std::string unknown_element_error(std::string_view name) {
  return fmt::format("Unknown element '{}'. Available elements: [window]", name);
}

}  // namespace mw::snagrove
