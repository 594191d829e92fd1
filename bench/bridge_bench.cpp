// The debug bridge's health round trip over loopback HTTP: a tool's request,
// the router, the handler and the answer. Target: well under 5 ms.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "snagrove/server.h"

namespace {

using mw::snagrove::BridgeResult;
using nlohmann::json;

// Answers health like the application does; nothing else is asked for here.
class HealthOnlyHandler : public mw::snagrove::BridgeHandler {
  static BridgeResult unused() { return std::unexpected(std::string("unused")); }

 public:
  json health() override { return json{{"ok", true}, {"server", "snagrove"}, {"version", "0.1.0"}}; }
  json endpoints() override { return json::array(); }
  BridgeResult ui_cards() override { return unused(); }
  BridgeResult get_property(const std::string&) override { return unused(); }
  BridgeResult set_property(const std::string&, json) override { return unused(); }
  BridgeResult invoke_callback(const std::string&, std::vector<json>) override { return unused(); }
  mw::snagrove::BridgeText query(const std::string&) override { return std::unexpected(std::string("unused")); }
  BridgeResult discovery_state() override { return unused(); }
  BridgeResult archive_state() override { return unused(); }
  BridgeResult app_config() override { return unused(); }
  BridgeResult app_window() override { return unused(); }
  json registry() override { return json::object(); }
  BridgeResult quit() override { return unused(); }
  BridgeResult product_tiles() override { return unused(); }
  BridgeResult detail_units() override { return unused(); }
  BridgeResult test_cleanup(const std::string&) override { return unused(); }
  BridgeResult element(const std::string&) override { return unused(); }
  BridgeResult click(std::int32_t, std::int32_t) override { return unused(); }
};

// Serves on a free port for the duration of one benchmark.
struct RunningBridge {
  RunningBridge() : server(std::make_shared<HealthOnlyHandler>()) {
    port = server.bind(0).value_or(0);
    thread = std::thread([this] { server.serve(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~RunningBridge() {
    server.stop();
    thread.join();
  }
  mw::snagrove::DebugServer server;
  std::uint16_t port = 0;
  std::thread thread;
};

// `idle` connections opened and left silent before the measured requests.
void run_health(benchmark::State& state, bool keep_alive, int idle = 0) {
  RunningBridge bridge;
  std::vector<int> silent;
  for (int i = 0; i < idle; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(bridge.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) silent.push_back(fd);
  }
  httplib::Client client("127.0.0.1", bridge.port);
  client.set_keep_alive(keep_alive);
  for (auto _ : state) {
    auto res = client.Get("/api/debug/health");
    if (!res || res->status != 200) {
      state.SkipWithError("health failed");
      break;
    }
    benchmark::DoNotOptimize(res->body);
  }
  for (const int fd : silent) ::close(fd);
}

// A tool that keeps its connection open between requests.
void BM_BridgeHealthKeepAlive(benchmark::State& state) { run_health(state, true); }
// A tool that opens a new connection for every request.
void BM_BridgeHealthNewConnection(benchmark::State& state) { run_health(state, false); }

// The owner's request while 200 connections of its own sit idle (the target:
// answered within 100 ms).
void BM_BridgeHealthBesideIdleConnections(benchmark::State& state) { run_health(state, false, 200); }

BENCHMARK(BM_BridgeHealthKeepAlive)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeHealthBesideIdleConnections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BridgeHealthNewConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
