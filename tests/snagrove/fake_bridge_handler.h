#pragma once
// A BridgeHandler that records each call and answers from a small script, so
// tests see exactly which operation the router reached and with what.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "snagrove/bridge_handler.h"

namespace mw::test {

struct BridgeCall {
  std::string op;
  std::string text;                  // name, sql or serial
  nlohmann::json value;              // property value
  std::vector<nlohmann::json> args;  // callback arguments
  std::int32_t x = -1;
  std::int32_t y = -1;
  std::string thread_name;  // the thread that made the call
};

class FakeBridgeHandler : public snagrove::BridgeHandler {
 public:
  // When set, every fallible operation fails with this text.
  std::optional<std::string> fail_with;
  // How long ui_cards takes, to show requests are handled one at a time.
  std::chrono::milliseconds ui_cards_delay{0};

  // While held, query() waits inside its call until released.
  void hold_queries();
  void release_queries();
  // Queries inside query() now.
  int queries_inside() const;

  std::vector<BridgeCall> calls() const;
  int max_concurrent() const { return max_concurrent_; }

  nlohmann::json health() override;
  nlohmann::json endpoints() override;
  snagrove::BridgeResult ui_cards() override;
  snagrove::BridgeResult get_property(const std::string& name) override;
  snagrove::BridgeResult set_property(const std::string& name, nlohmann::json value) override;
  snagrove::BridgeResult invoke_callback(const std::string& name, std::vector<nlohmann::json> args) override;
  snagrove::BridgeText query(const std::string& sql) override;
  snagrove::BridgeResult discovery_state() override;
  snagrove::BridgeResult archive_state() override;
  snagrove::BridgeResult app_config() override;
  snagrove::BridgeResult app_window() override;
  nlohmann::json registry() override;
  snagrove::BridgeResult quit() override;
  snagrove::BridgeResult product_tiles() override;
  snagrove::BridgeResult detail_units() override;
  snagrove::BridgeResult test_cleanup(const std::string& serial_id) override;
  snagrove::BridgeResult element(const std::string& name) override;
  snagrove::BridgeResult click(std::int32_t x, std::int32_t y) override;

 private:
  // Records the call and answers {"op": op}, or the scripted failure.
  snagrove::BridgeResult record(BridgeCall call);

  mutable std::mutex mutex_;
  std::vector<BridgeCall> calls_;
  std::atomic<int> active_{0};
  std::atomic<int> max_concurrent_{0};
  bool queries_held_ = false;  // guarded by mutex_
  int queries_inside_ = 0;     // guarded by mutex_
  std::condition_variable queries_released_;
};

}  // namespace mw::test
