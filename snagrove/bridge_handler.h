#pragma once
// The debug bridge's view of the application: eighteen operations, one per
// route. The application implements it once; the bridge calls it one request
// at a time, except that query() may run beside any other operation (never
// beside another query()), so an implementation guards whatever it changes
// itself and keeps query() clear of what the others use.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mw::snagrove {

// A JSON value on success, or the text that says what went wrong. Operations
// report failures this way and never throw.
using BridgeResult = std::expected<nlohmann::json, std::string>;
// A JSON text already written compactly, sent as it is, or the text that says
// what went wrong: for an answer whose size is counted as it is written.
using BridgeText = std::expected<std::string, std::string>;

// Shared by the application and the bridge; called on the bridge's threads
// only. Work that needs the window goes through run_on_ui_thread.
class BridgeHandler {
 public:
  virtual ~BridgeHandler() = default;

  virtual nlohmann::json health() = 0;
  virtual nlohmann::json endpoints() = 0;
  virtual BridgeResult ui_cards() = 0;
  virtual BridgeResult get_property(const std::string& name) = 0;
  virtual BridgeResult set_property(const std::string& name, nlohmann::json value) = 0;
  virtual BridgeResult invoke_callback(const std::string& name, std::vector<nlohmann::json> args) = 0;
  virtual BridgeText query(const std::string& sql) = 0;
  virtual BridgeResult discovery_state() = 0;
  virtual BridgeResult archive_state() = 0;
  virtual BridgeResult app_config() = 0;
  virtual BridgeResult app_window() = 0;
  virtual nlohmann::json registry() = 0;
  virtual BridgeResult quit() = 0;
  virtual BridgeResult product_tiles() = 0;
  virtual BridgeResult detail_units() = 0;
  virtual BridgeResult test_cleanup(const std::string& serial_id) = 0;
  virtual BridgeResult element(const std::string& name) = 0;
  // x and y are never negative: the router refuses anything else.
  virtual BridgeResult click(std::int32_t x, std::int32_t y) = 0;
};

}  // namespace mw::snagrove
