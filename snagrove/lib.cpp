#include "snagrove/lib.h"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/log.h"
#include "platform/debug_form.h"
#include "platform/loopback_peer.h"
#include "platform/thread.h"
#include "snagrove/router.h"

namespace mw::snagrove {

using httplib::Server;

// cpp-httplib closes its listening socket only when it stops listening; a
// server that was bound but never served closes it here.
class BridgeHttpServer final : public Server {
 public:
  void close_unserved_socket() {
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }
};

namespace {

// Where requests that carry a body are pointed; see the pre-routing handler.
constexpr const char* kBodyPath = "/";

bool carries_body(const httplib::Request& request) {
  // The methods whose bodies cpp-httplib reads before its handlers run. A
  // request that declares no length and no chunks has an empty body; left to
  // cpp-httplib it would be read until the client gave up waiting.
  const std::string& method = request.method;
  const bool body_method = method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
  return body_method && (request.has_header("Content-Length") || request.has_header("Transfer-Encoding"));
}

void fill(httplib::Response& out, const BridgeResponse& in) {
  out.status = in.status;
  out.set_content(in.body, std::string(kJsonContentType));
}

// Only SO_REUSEADDR: the library's default SO_REUSEPORT would let a second
// instance bind the same port and take half of the first one's requests.
void reuse_address_only(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Texts for the answers cpp-httplib makes itself before routing.
std::string server_error_text(int status) {
  switch (status) {
    case 413:
      return "Request body too large (limit 1048576 bytes)";
    case 414:
      return "Request target too long";
    case 400:
      return "Bad request";
    default:
      return "HTTP error " + std::to_string(status);
  }
}

// Requests between their arrival and the end of writing their answer, over
// every server of the process.
struct AnswersInFlight {
  std::mutex mutex;
  std::condition_variable done;
  int count = 0;
};

AnswersInFlight& answers_in_flight() {
  static AnswersInFlight instance;
  return instance;
}

// A server worker thread serves one request at a time: whether the request
// it serves now was counted (answers the server makes itself skip routing).
thread_local bool counted_request = false;

void request_arrived() {
  AnswersInFlight& in_flight = answers_in_flight();
  std::lock_guard lock(in_flight.mutex);
  ++in_flight.count;
  counted_request = true;
}

void answer_written() {
  if (!counted_request) return;
  counted_request = false;
  AnswersInFlight& in_flight = answers_in_flight();
  std::lock_guard lock(in_flight.mutex);
  if (--in_flight.count == 0) in_flight.done.notify_all();
}

}  // namespace

bool wait_for_answers(std::chrono::milliseconds limit) {
  AnswersInFlight& in_flight = answers_in_flight();
  std::unique_lock lock(in_flight.mutex);
  return in_flight.done.wait_for(lock, limit, [&] { return in_flight.count == 0; });
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::uint16_t bridge_port() {
  const char* value = std::getenv("SNAGROVE_PORT");
  if (!value) return kDefaultPort;
  return parse_port(value).value_or(kDefaultPort);
}

void start_debug_server(std::shared_ptr<BridgeHandler> handler) {
  const std::uint16_t port = bridge_port();
  logf("[snagrove] Starting debug server on port {}", port);
  const bool started = spawn_detached(
      "snagrove-http", [handler = std::move(handler), port]() mutable { serve_requests(std::move(handler), port); });
  // spawn_detached has logged the system's own text on the line before.
  if (!started) log_line("[snagrove] Failed to spawn server thread: the system refused a new thread");
}

void serve_requests(std::shared_ptr<BridgeHandler> handler, std::uint16_t port) {
  const std::string address = "127.0.0.1:" + std::to_string(port);
  DebugServer server(std::move(handler));
  if (auto bound = server.bind(port); !bound) {
    logf("[snagrove] Failed to bind on {}: {}", address, bound.error());
    return;
  }
  logf("[snagrove] Server listening on {}", address);
  server.serve();
}

DebugServer::DebugServer(std::shared_ptr<BridgeHandler> handler)
    : handler_(std::move(handler)), server_(std::make_unique<BridgeHttpServer>()) {
  // Headers and body go out as two writes; with Nagle on, the body would wait
  // for the client's delayed acknowledgement, tens of milliseconds.
  server_->set_tcp_nodelay(true);
  server_->set_socket_options(reuse_address_only);
  server_->set_payload_max_length(kMaxBodyBytes);

  // The server calls its logger once an answer is written.
  server_->set_logger([](const httplib::Request&, const httplib::Response&) { answer_written(); });
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    request_arrived();
    if (!carries_body(request)) {
      answer(request, {}, response);
      return Server::HandlerResponse::Handled;
    }
    // cpp-httplib hands a body reader only to a handler it picks by a regular
    // expression over the decoded path. The bridge routes on the raw target,
    // so every request with a body is pointed at the one path its body
    // handlers are registered on. The request object is the server's own,
    // not a constant.
    const_cast<httplib::Request&>(request).path = kBodyPath;
    return Server::HandlerResponse::Unhandled;
  });
  const auto body_handler = [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& read) {
    // The body is read to its end even for a request that will be refused,
    // so the connection stays in step and the client sees the answer; past
    // the cap it is read and dropped, as the server itself does with a
    // declared length over the cap (chunked bodies declare none).
    std::string body;
    bool too_large = false;
    const bool complete = read([&](const char* data, size_t size) {
      too_large = too_large || body.size() + size > kMaxBodyBytes;
      if (too_large) {
        std::string().swap(body);
      } else {
        body.append(data, size);
      }
      return true;
    });
    if (too_large || response.status == 413) {
      fill(response, error_response(413, server_error_text(413)));
    } else if (!complete) {
      fill(response, error_response(400, "Failed to read request body: the connection failed"));
    } else {
      answer(request, std::move(body), response);
    }
  };
  server_->Post(kBodyPath, body_handler);
  server_->Put(kBodyPath, body_handler);
  server_->Patch(kBodyPath, body_handler);
  server_->Delete(kBodyPath, body_handler);

  // Answers the server makes itself (a body over the cap, a malformed
  // request) get a JSON error too; the router's own answers pass unchanged.
  server_->set_error_handler(Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return Server::HandlerResponse::Unhandled;
    fill(response, error_response(response.status, server_error_text(response.status)));
    return Server::HandlerResponse::Handled;
  }));
}

DebugServer::~DebugServer() {
  if (!served_) server_->close_unserved_socket();
}

std::expected<std::uint16_t, std::string> DebugServer::bind(std::uint16_t port) {
  errno = 0;
  const int bound =
      port == 0 ? server_->bind_to_any_port("127.0.0.1") : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    const int error = errno;
    return std::unexpected(error ? errno_text(error) : std::string("bind failed"));
  }
  port_ = static_cast<std::uint16_t>(bound);
  return port_;
}

void DebugServer::serve() {
  served_ = true;
  server_->listen_after_bind();
}

void DebugServer::stop() { server_->stop(); }

bool DebugServer::is_running() const { return server_->is_running(); }

std::optional<std::string> DebugServer::refusal(const httplib::Request& request) const {
  // Any local account can reach the loopback port; the connection's own
  // addresses (from the socket, not from anything the client wrote) tell
  // whose process is on the other end.
  const platform::TcpEndpoint local{request.local_addr, static_cast<std::uint16_t>(request.local_port)};
  const platform::TcpEndpoint peer{request.remote_addr, static_cast<std::uint16_t>(request.remote_port)};
  if (!platform::peer_is_own_user(local, peer)) {
    return std::string("Forbidden: the debug bridge answers only its own user");
  }
  const std::string port = std::to_string(port_);
  const std::string host = request.get_header_value("Host");
  if (request.get_header_value_count("Host") != 1 || (host != "127.0.0.1:" + port && host != "localhost:" + port)) {
    return "Forbidden: the Host header must be 127.0.0.1:" + port + " or localhost:" + port;
  }
  bool cross_site = request.has_header("Origin");
  for (size_t i = 0; i < request.get_header_value_count("Sec-Fetch-Site"); ++i) {
    if (request.get_header_value("Sec-Fetch-Site", i) != "none") cross_site = true;
  }
  if (cross_site) return std::string("Forbidden: requests from web pages are not accepted");
  return std::nullopt;
}

void DebugServer::answer(const httplib::Request& request, std::string body, httplib::Response& response) {
  if (std::optional<std::string> why = refusal(request)) {
    fill(response, error_response(403, *why));
    return;
  }
  BridgeResponse out;
  try {
    std::lock_guard lock(one_at_a_time_);
    out = route_request(*handler_, BridgeRequest{request.method, request.target, std::move(body)});
  } catch (const std::exception& e) {
    // Operations report failures as values; this only catches a broken one.
    logf("[snagrove] Request failed: {}", e.what());
    out = error_response(500, e.what());
  }
  fill(response, out);
}

}  // namespace mw::snagrove
