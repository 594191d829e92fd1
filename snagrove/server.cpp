#include "snagrove/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/debug_form.h"
#include "platform/log.h"
#include "platform/loopback_peer.h"
#include "platform/thread.h"
#include "snagrove/connections.h"
#include "snagrove/router.h"

namespace mw::snagrove {

using httplib::Server;

namespace {

// Why a connection's request was cut off; the error handler turns it into the
// answer. A worker thread serves one request at a time.
enum class CutOff { None, HeadTooLarge, TooSlow };
thread_local CutOff cut_off = CutOff::None;
// The answer goes out with the connection closed after it: the request's
// body was left unread, so what follows on the connection is not a request.
thread_local bool close_after_answer = false;

std::optional<platform::TcpEndpoint> endpoint_of(int sock, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(sock, raw, &length) : ::getsockname(sock, raw, &length)) != 0) return std::nullopt;
  std::array<char, INET6_ADDRSTRLEN> text{};
  platform::TcpEndpoint out;
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (!::inet_ntop(AF_INET, &v4->sin_addr, text.data(), text.size())) return std::nullopt;
    out.port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text.data(), text.size())) return std::nullopt;
    out.port = ntohs(v6->sin6_port);
  } else {
    return std::nullopt;
  }
  out.address = text.data();
  return out;
}

// Any local account can reach the loopback port; the connection's own
// addresses (from the socket, not from anything the client wrote) tell whose
// process is on the other end.
bool peer_is_own_account(int sock) {
  const auto local = endpoint_of(sock, false);
  const auto peer = endpoint_of(sock, true);
  return local && peer && platform::peer_is_own_user(*local, *peer);
}

std::chrono::milliseconds to_millis(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

// Waits until `sock` can be read or written, at most `limit`.
bool wait_for(int sock, short events, std::chrono::milliseconds limit) {
  pollfd watched{.fd = sock, .events = events, .revents = 0};
  const int millis = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, 60'000));
  for (;;) {
    const int ready = ::poll(&watched, 1, millis);
    if (ready >= 0 || errno != EINTR) return ready > 0;
  }
}

// One connection as cpp-httplib reads and writes it, with the bridge's own
// limits on each request: at most kMaxHeaderLines header lines after the
// request line and kMaxHeadBytes bytes of head, and the whole request within
// its time limit from its first byte. cpp-httplib reads a head to its
// end whatever its size and waits for each byte up to its read timeout only.
class BridgeStream final : public httplib::Stream, public OpenConnection {
 public:
  BridgeStream(int sock, std::chrono::milliseconds read_timeout, std::chrono::milliseconds write_timeout,
               std::size_t requests)
      : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout), requests_left_(requests) {}

  int fd() const override { return sock_; }
  bool holds_bytes() const override { return begin_ < end_; }
  bool reading_head() const override { return in_head_.load(std::memory_order_relaxed); }

  // Starts the connection's next request; true when it is the last one the
  // connection may carry.
  bool begin_request(const RequestTimeLimits& limits) {
    const auto now = std::chrono::steady_clock::now();
    deadline_ = now + limits.whole;
    head_deadline_ = now + std::min(limits.head, limits.whole);
    in_head_.store(true, std::memory_order_relaxed);
    head_bytes_ = 0;
    head_lines_ = 0;
    line_bytes_ = 0;
    cut_off = CutOff::None;
    close_after_answer = false;
    return requests_left_ == 0 || --requests_left_ == 0;
  }

  bool was_cut_off() const { return cut_off != CutOff::None; }

  bool is_readable() const override { return begin_ < end_ || wait_for(sock_, POLLIN, read_wait()); }

  bool is_writable() const override { return wait_for(sock_, POLLOUT, write_timeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (was_cut_off()) return -1;
    if (begin_ == end_) {
      const ssize_t filled = fill();
      if (filled <= 0) return filled;
    }
    size = std::min(size, end_ - begin_);
    for (size_t i = 0; reading_head() && i < size; ++i) count_head_byte(buffer_[begin_ + i]);
    if (was_cut_off()) return -1;
    std::memcpy(ptr, buffer_.data() + begin_, size);
    begin_ += size;
    return static_cast<ssize_t>(size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { describe(true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { describe(false, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  std::chrono::milliseconds read_wait() const {
    const auto until = reading_head() ? head_deadline_ : deadline_;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return std::max(std::chrono::milliseconds(0), std::min(left, read_timeout_));
  }

  ssize_t fill() {
    // A client that sends a byte now and then is within the read timeout on
    // every read; the deadlines hold for the head and the request as a whole.
    // Whichever ends the wait, the request came too slowly: a body that
    // stops coming is answered as one that trickles.
    if (!wait_for(sock_, POLLIN, read_wait())) {
      cut_off = CutOff::TooSlow;
      return -1;
    }
    ssize_t received;
    do {
      received = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) return received;
    begin_ = 0;
    end_ = static_cast<size_t>(received);
    return received;
  }

  // The head ends with its first empty line (CR LF) after the request line.
  void count_head_byte(char c) {
    ++line_bytes_;
    if (++head_bytes_ > kMaxHeadBytes) {
      cut_off = CutOff::HeadTooLarge;
      return;
    }
    if (c != '\n') return;
    const bool empty_line = line_bytes_ == 2 && head_lines_ > 0;
    line_bytes_ = 0;
    if (empty_line) {
      in_head_.store(false, std::memory_order_relaxed);
    } else if (++head_lines_ > kMaxHeaderLines + 1) {
      cut_off = CutOff::HeadTooLarge;
    }
  }

  void describe(bool peer, std::string& ip, int& port) const {
    if (auto end = endpoint_of(sock_, peer)) {
      ip = std::move(end->address);
      port = end->port;
    }
  }

  int sock_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  std::array<char, 16 * 1024> buffer_{};
  size_t begin_ = 0;
  size_t end_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
  std::chrono::steady_clock::time_point head_deadline_{};
  // Read by the pool, which may evict a connection still in its head.
  std::atomic<bool> in_head_ = true;
  size_t head_bytes_ = 0;
  size_t head_lines_ = 0;
  size_t line_bytes_ = 0;
  std::size_t requests_left_;
};

// cpp-httplib hands each accepted connection to its task queue; this one
// runs the hand-over on the accepting thread at once, since the connection
// only joins the bridge's pool there, and ends the pool with the server.
class HandOver final : public httplib::TaskQueue {
 public:
  explicit HandOver(std::function<void()> on_shutdown) : on_shutdown_(std::move(on_shutdown)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { on_shutdown_(); }

 private:
  std::function<void()> on_shutdown_;
};

// Connections being read at once; requests are still routed one at a time,
// except that a query runs beside the other routes (DebugServer::answer_query).
constexpr std::size_t kConnectionWorkers = 8;
static_assert(2 * kMaxQueriesAtOnce <= kConnectionWorkers);

}  // namespace

// cpp-httplib's server with the bridge's own connection handling: the
// account check when a connection is accepted and the limits on each request
// (BridgeStream). Routing, parsing and writing stay cpp-httplib's.
class BridgeHttpServer final : public Server {
 public:
  explicit BridgeHttpServer(const RequestTimeLimits& limits) : limits_(limits) {
    // Made when the server starts listening, ended when it stops.
    new_task_queue = [this] {
      connections_ =
          std::make_unique<Connections>(kConnectionWorkers, [this](OpenConnection& open) { return serve_one(open); });
      return new HandOver([this] { connections_.reset(); });
    };
  }

  // The accept queue of cpp-httplib's socket holds five; a burst of
  // connections would wait a second each past that.
  void widen_accept_queue() { ::listen(svr_sock_, 128); }

  // cpp-httplib closes its listening socket only when it stops listening; a
  // server that was bound but never served closes it here.
  void close_unserved_socket() {
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
  }

 private:
  // Runs on the accepting thread right after the connection is accepted.
  // Another account's connection is closed before a byte of it is read, so
  // it can neither fill memory nor hold a worker; the owner's joins the pool.
  bool process_and_close_socket(socket_t sock) override {
    if (!peer_is_own_account(sock) || !connections_) {
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
      return false;
    }
    connections_->add(std::make_unique<BridgeStream>(sock, to_millis(read_timeout_sec_, read_timeout_usec_),
                                                     to_millis(write_timeout_sec_, write_timeout_usec_),
                                                     keep_alive_max_count_));
    return true;
  }

  // One request of a connection whose first byte is there; false when the
  // connection ends with it.
  bool serve_one(OpenConnection& open) {
    auto& stream = static_cast<BridgeStream&>(open);
    const bool last = stream.begin_request(limits_);
    bool connection_closed = false;
    const bool served = process_request(stream, last, connection_closed, nullptr);
    return served && !last && !connection_closed && !stream.was_cut_off() && !close_after_answer;
  }

  RequestTimeLimits limits_;
  std::unique_ptr<Connections> connections_;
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

// No route takes a form: cpp-httplib would parse a multipart body with
// handlers the bridge does not give and fail inside.
bool is_multipart(const httplib::Request& request) {
  std::string type = request.get_header_value("Content-Type");
  type.erase(0, type.find_first_not_of(" \t"));
  constexpr std::string_view kMultipart = "multipart/";
  return type.size() >= kMultipart.size() &&
         std::equal(kMultipart.begin(), kMultipart.end(), type.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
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
    case 408:
      return "Request took longer than its time limit to arrive";
    case 431:
      return fmt::format("Request head too large (limit {} header lines, {} bytes)", kMaxHeaderLines, kMaxHeadBytes);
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

DebugServer::DebugServer(std::shared_ptr<BridgeHandler> handler, RequestTimeLimits limits)
    : handler_(std::move(handler)), server_(std::make_unique<BridgeHttpServer>(limits)) {
  server_->set_read_timeout(limits.stall);
  // Headers and body go out as two writes; with Nagle on, the body would wait
  // for the client's delayed acknowledgement, tens of milliseconds.
  server_->set_tcp_nodelay(true);
  server_->set_socket_options(reuse_address_only);
  server_->set_payload_max_length(kMaxBodyBytes);
  // What the Keep-Alive header tells a client is how long the bridge waits.
  server_->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(kFirstByteWait).count());

  // The server calls its logger once an answer is written.
  server_->set_logger([](const httplib::Request&, const httplib::Response&) { answer_written(); });
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    request_arrived();
    if (carries_body(request) && is_multipart(request)) {
      // Refused before a byte of the body is read; the connection ends with
      // the answer, so the unread body is never taken for a request.
      fill(response, error_response(400, "Multipart bodies are not accepted"));
      response.set_header("Connection", "close");
      close_after_answer = true;
      return Server::HandlerResponse::Handled;
    }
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
    } else if (!complete && cut_off == CutOff::TooSlow) {
      fill(response, error_response(408, server_error_text(408)));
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
    // cpp-httplib answers a request it could not read with 400; say why.
    if (cut_off == CutOff::HeadTooLarge) response.status = 431;
    if (cut_off == CutOff::TooSlow) response.status = 408;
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
  server_->widen_accept_queue();
  return port_;
}

void DebugServer::serve() {
  served_ = true;
  server_->listen_after_bind();
}

void DebugServer::stop() { server_->stop(); }

bool DebugServer::is_running() const { return server_->is_running(); }

std::optional<std::string> DebugServer::refusal(const httplib::Request& request) const {
  // Another account's connections never get this far (BridgeHttpServer).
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
    BridgeRequest routed{request.method, request.target, std::move(body)};
    if (requested_endpoint(routed) == Endpoint::query) {
      out = answer_query(routed);
    } else {
      std::lock_guard lock(one_at_a_time_);
      out = route_request(*handler_, routed);
    }
  } catch (const std::exception& e) {
    // Operations report failures as values; this only catches a broken one.
    logf("[snagrove] Request failed: {}", e.what());
    out = error_response(500, e.what());
  }
  fill(response, out);
}

// A query runs on a database connection of its own and needs nothing another
// route holds, so it never waits behind one, nor one behind it. Queries run
// one at a time among themselves, and those running or waiting hold at most
// half of the workers: the rest stay free for the other routes.
BridgeResponse DebugServer::answer_query(const BridgeRequest& request) {
  if (queries_.fetch_add(1) >= kMaxQueriesAtOnce) {
    --queries_;
    return error_response(
        503, fmt::format("Too many queries at once (at most {} running or waiting); try again", kMaxQueriesAtOnce));
  }
  struct Leave {
    std::atomic<int>& queries;
    ~Leave() { --queries; }
  } leave{queries_};
  std::lock_guard lock(one_query_at_a_time_);
  return route_request(*handler_, request);
}

}  // namespace mw::snagrove
