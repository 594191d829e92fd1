#pragma once
// The bridge's by-name access to the window: reading and writing the
// properties of the bridge's property table and raising the callbacks of its
// callback table, each checked against its row before the window is touched.
// UI thread only, on a live window.

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "snagrove/bridge_handler.h"

namespace mw {

class MainWindow;

// The property's value as bare JSON, or "Unknown property: ...".
snagrove::BridgeResult read_property(const MainWindow& window, std::string_view name);

// {"set","value"} with the value as set; "Property '...' is read-only or
// unknown. ..." before the value is looked at, then the type errors.
snagrove::BridgeResult write_property(MainWindow& window, std::string_view name, const nlohmann::json& value);

// Raises the callback with its arguments taken by its row's types, after
// every argument has passed; {"invoked"} (and "args" for the four callbacks
// that echo theirs), or the unknown-callback or argument error.
snagrove::BridgeResult call_callback(MainWindow& window, std::string_view name,
                                     const std::vector<nlohmann::json>& args);

// Both tables as the registry route lists them.
nlohmann::json bridge_registry_json();

}  // namespace mw
