#pragma once
// AppBridgeHandler: the application's side of the debug bridge. It holds a
// weak handle of the main window, the database the bridge reads and the
// configuration the program started with; it is built once at start-up and
// only the Discord guild that start-up's detection finds is added later, so
// the bridge thread calls it without a lock of its own but for that one
// value. Window work is handed to the UI thread and waited for a bounded
// time; everything else runs on the bridge's worker that took the request,
// a query beside the other routes on a read-only connection of its own.

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/core/config.h"
#include "app/window/weak_window.h"
#include "snagrove/bridge.h"
#include "snagrove/bridge_handler.h"

namespace mw {

class SqliteRepository;

class AppBridgeHandler final : public snagrove::BridgeHandler {
 public:
  // `post` and `ui_wait_limit` reach and wait for the UI thread; tests pass
  // their own.
  AppBridgeHandler(WeakWindow window, std::shared_ptr<SqliteRepository> repository, std::optional<AppConfig> config,
                   snagrove::UiPoster post, std::chrono::nanoseconds ui_wait_limit = snagrove::kUiWaitLimit);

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

  // The guild start-up's detection found for the start-up configuration
  // (and wrote to config.toml): the configuration summary reports it from
  // then on. Any thread.
  void adopt_discord_guild(std::string guild);

 private:
  // Runs `work(MainWindow&)` on the UI thread with a fresh copy of the weak
  // handle, which only the UI thread upgrades: "Window destroyed" when the
  // window is gone by then.
  template <class Work>
  snagrove::BridgeResult on_window(Work work);

  const WeakWindow window_;
  const std::shared_ptr<SqliteRepository> repository_;
  const std::optional<AppConfig> config_;
  const snagrove::UiPoster post_;
  std::mutex guild_mutex_;
  std::optional<std::string> detected_guild_;  // guarded by guild_mutex_
  const std::chrono::nanoseconds ui_wait_limit_;
};

}  // namespace mw
