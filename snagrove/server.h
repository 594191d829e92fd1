#pragma once
// The debug bridge's server: plain HTTP on 127.0.0.1 only, on its own thread
// "snagrove-http", answering one request at a time through the router, but
// for queries, which run one at a time beside the other routes. A
// connection from another local account is closed when it is accepted, before
// a byte of it is read; a request from a web page (a foreign Host, any
// Origin, a cross-site fetch) is refused with 403 before it reaches the
// router. Each request's head, its body (1 MiB) and the time it takes to
// arrive are capped.
//
// Only the bridge's server module (server_entry.h) and the server's own tests
// link this: it alone brings cpp-httplib and OpenSSL into a process.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "snagrove/bridge_handler.h"
#include "snagrove/port.h"
#include "snagrove/router.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace mw::snagrove {

class BridgeHttpServer;

inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
// Queries running or waiting for the one before them; half of the server's
// workers, so the others always have workers left.
inline constexpr int kMaxQueriesAtOnce = 4;
// A request's head: at most this many header lines after its request line,
// and this many bytes in all.
inline constexpr std::size_t kMaxHeaderLines = 100;
inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// From a request's first byte to its last; a client that takes longer gets
// 408 and loses its connection, so slow clients cannot hold the workers.
inline constexpr std::chrono::milliseconds kRequestTimeLimit{10'000};
// From a request's first byte to the end of its head, however it trickles in.
inline constexpr std::chrono::milliseconds kHeadTimeLimit{2000};
// The longest wait for the next byte of a request; a body that stops coming
// gets 408 as well.
inline constexpr std::chrono::milliseconds kReadStallLimit{5000};

// How long the parts of one request may take to arrive.
struct RequestTimeLimits {
  std::chrono::milliseconds head = kHeadTimeLimit;
  std::chrono::milliseconds whole = kRequestTimeLimit;
  std::chrono::milliseconds stall = kReadStallLimit;
};

// Starts the bridge thread and returns at once; the thread holds `handler`
// for the rest of the run. Failures are logged and leave the program running.
void start_debug_server(std::shared_ptr<BridgeHandler> handler);

// Waits until no request of the bridge is between its arrival and the end of
// writing its answer, at most `limit`; true when none is. The program calls
// it before it ends, so the answer to a quit request always goes out.
bool wait_for_answers(std::chrono::milliseconds limit);

// The bridge thread's body: binds 127.0.0.1:port and serves until the server
// stops. Logs "[snagrove]" lines for listening and for a failed bind.
void serve_requests(std::shared_ptr<BridgeHandler> handler, std::uint16_t port);

// One bridge server. Connections are read on the server's own worker
// threads; routing and the handler call are serialised, so requests are
// handled strictly one after another, except that a query (its own database
// connection, nothing of the window) runs beside them: a slow query never
// holds up another route's answer. At most kMaxQueriesAtOnce queries run or
// wait at once; one more is answered 503 at once.
class DebugServer {
 public:
  explicit DebugServer(std::shared_ptr<BridgeHandler> handler, RequestTimeLimits limits = {});
  ~DebugServer();
  DebugServer(const DebugServer&) = delete;
  DebugServer& operator=(const DebugServer&) = delete;

  // Binds 127.0.0.1:port (0 lets the system choose); the port bound, or the
  // system's error text.
  std::expected<std::uint16_t, std::string> bind(std::uint16_t port);
  // Serves until stop(); call after a successful bind.
  void serve();
  void stop();
  bool is_running() const;

 private:
  std::optional<std::string> refusal(const httplib::Request& request) const;
  void answer(const httplib::Request& request, std::string body, httplib::Response& response);
  BridgeResponse answer_query(const BridgeRequest& request);

  std::shared_ptr<BridgeHandler> handler_;
  std::unique_ptr<BridgeHttpServer> server_;
  std::mutex one_at_a_time_;
  std::mutex one_query_at_a_time_;
  std::atomic<int> queries_ = 0;  // running or waiting
  std::uint16_t port_ = 0;
  bool served_ = false;
};

}  // namespace mw::snagrove
