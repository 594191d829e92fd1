/*
 * Carries a name and JSON from the bridge to the window in three steps: find the table row,
 * convert the JSON to a BridgeValue by the row's type word, then call the window's by-name method.
 * If the window itself turns the name down, the caller gets the same error text as for a name the
 * table refuses.
 */
#include "app/bridge/window_access.h"

#include <algorithm>
#include <optional>
#include <variant>

#include "app/bridge/bridge_registry.h"
#include "app/window/main_window.h"

namespace mw {

using nlohmann::json;
using snagrove::BridgeResult;

namespace {

template <class Rows>
bool listed(const Rows& rows, std::string_view name) {
  return std::ranges::find(rows, name) != rows.end();
}

// The pointer refers into a constant table, so it stays valid for the whole run; null means no
// such row.
const snagrove::PropertyInfo* property_row(std::string_view name) {
  const auto it = std::ranges::find(kBridgeProperties, name, &snagrove::PropertyInfo::name);
  return it == kBridgeProperties.end() ? nullptr : &*it;
}

const snagrove::CallbackInfo* raisable_callback_row(std::string_view name) {
  // These names do have rows in kBridgeCallbacks, so they must be turned away before the search
  // below would find them.
  if (listed(kListedOnlyCallbacks, name)) return nullptr;
  const auto it = std::ranges::find(kBridgeCallbacks, name, &snagrove::CallbackInfo::name);
  return it == kBridgeCallbacks.end() ? nullptr : &*it;
}

json to_json_value(const BridgeValue& value) {
  return std::visit([](const auto& v) { return json(v); }, value);
}

// Lifts a result of one concrete type into the variant all properties and arguments share, passing
// an error through unchanged.
template <class T>
std::expected<BridgeValue, std::string> as_bridge_value(std::expected<T, std::string> value) {
  if (!value) return std::unexpected(std::move(value.error()));
  return BridgeValue{std::move(*value)};
}

// The JSON value in the form its property type takes, or the type error.
std::expected<BridgeValue, std::string> typed_value(std::string_view type, const json& value) {
  if (type == "string") return as_bridge_value(snagrove::string_value(value));
  if (type == "bool") return as_bridge_value(snagrove::bool_value(value));
  // Any type word other than "string" and "bool" is treated as an integer.
  return as_bridge_value(snagrove::int_value(value));
}

// Argument `index` of a callback as its row's type word asks.
std::expected<BridgeValue, std::string> typed_arg(std::string_view callback, std::string_view type,
                                                  const std::vector<json>& args, std::size_t index) {
  if (type == "int") return as_bridge_value(snagrove::int_arg(args, index));
  // Only the second argument of the listed callbacks may be missing; their first is still required
  // through string_arg.
  if (index == 1 && listed(kOptionalSecondText, callback)) return BridgeValue{snagrove::optional_string_arg(args, 1)};
  return as_bridge_value(snagrove::string_arg(args, index));
}

}  // namespace

BridgeResult read_property(const MainWindow& window, std::string_view name) {
  const snagrove::PropertyInfo* row = property_row(name);
  if (row && row->readable) {
    // Answered before the window is asked by name, because the count comes from the cards model
    // and not from a window property.
    if (name == kCardCountProperty) return json(window.get_cards().size());
    if (std::optional<BridgeValue> value = window.read_bridge_property(name)) return to_json_value(*value);
  }
  return std::unexpected(snagrove::unknown_property_error(name, kBridgeProperties));
}

BridgeResult write_property(MainWindow& window, std::string_view name, const json& value) {
  const snagrove::PropertyInfo* row = property_row(name);
  if (!row || !row->writable) return std::unexpected(snagrove::not_writable_error(name, kBridgeProperties));
  std::expected<BridgeValue, std::string> typed = typed_value(row->type, value);
  if (!typed) return std::unexpected(std::move(typed.error()));
  if (window.write_bridge_property(name, *typed) != BridgeWrite::written) {
    return std::unexpected(snagrove::not_writable_error(name, kBridgeProperties));
  }
  // Echoes the converted value and not the JSON that came in.
  return snagrove::property_set_answer(name, to_json_value(*typed));
}

BridgeResult call_callback(MainWindow& window, std::string_view name, const std::vector<json>& args) {
  const snagrove::CallbackInfo* row = raisable_callback_row(name);
  if (!row) return std::unexpected(snagrove::unknown_callback_error(name, kBridgeCallbacks));
  std::vector<BridgeValue> values;
  values.reserve(row->args.size());
  // Runs over the row's types, so arguments beyond them are not looked at. For
  // "card-remove-single-item" it converts indexes 0 and 1 as integers, and an error at index 1
  // returns before the window is called.
  for (std::size_t i = 0; i < row->args.size(); ++i) {
    std::expected<BridgeValue, std::string> arg = typed_arg(name, row->args[i], args, i);
    if (!arg) return std::unexpected(std::move(arg.error()));
    values.push_back(std::move(*arg));
  }
  if (window.invoke_bridge_callback(name, values) != BridgeInvoke::invoked) {
    return std::unexpected(snagrove::unknown_callback_error(name, kBridgeCallbacks));
  }
  std::optional<std::int32_t> echoed;
  // Relies on every echoing callback having an integer as its first argument; std::get throws for
  // another type, and front() needs at least one value.
  if (listed(kEchoingCallbacks, name)) echoed = std::get<std::int32_t>(values.front());
  return snagrove::callback_answer(name, echoed);
}

json bridge_registry_json() { return snagrove::registry_json(kBridgeProperties, kBridgeCallbacks); }

}  // namespace mw
