#include "snagrove/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "snagrove/connections.h"
#include "snagrove/router.h"
#include "tests/snagrove/fake_bridge_handler.h"
#include "tests/support/temp_env.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;
using test::FakeBridgeHandler;

// A real bridge server on a free port of 127.0.0.1, driven over plain HTTP.
class BridgeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handler_ = std::make_shared<FakeBridgeHandler>();
    server_ = std::make_unique<DebugServer>(handler_);
    auto bound = server_->bind(0);
    ASSERT_TRUE(bound) << bound.error();
    port_ = *bound;
    thread_ = std::thread([this] { server_->serve(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void TearDown() override {
    server_->stop();
    thread_.join();
  }

  httplib::Client client() const { return httplib::Client("127.0.0.1", port_); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  std::shared_ptr<FakeBridgeHandler> handler_;
  std::unique_ptr<DebugServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

TEST_F(BridgeServerTest, HealthAnswersJsonWithNoCrossOriginHeaders) {
  auto res = client().Get("/api/debug/health");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"ok":true,"server":"snagrove","version":"0.1.0"})");
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
  for (const auto& [name, value] : res->headers) EXPECT_FALSE(name.starts_with("Access-Control")) << name;
}

TEST_F(BridgeServerTest, RefusesForeignHostsAndWebPagesWith403) {
  const std::string port = std::to_string(port_);
  const httplib::Headers refused[] = {
      {{"Host", "evil.example:" + port}},
      {{"Host", "127.0.0.1:1"}},
      {{"Host", "localhost"}},
      {{"Host", "127.0.0.1:" + port + "."}},
      {{"Origin", "http://127.0.0.1:" + port}},
      {{"Origin", "null"}},
      {{"Sec-Fetch-Site", "cross-site"}},
      {{"Sec-Fetch-Site", "same-origin"}},
  };
  for (const httplib::Headers& headers : refused) {
    SCOPED_TRACE(headers.begin()->first + ": " + headers.begin()->second);
    auto res = client().Get("/api/debug/health", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403);
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_TRUE(json::parse(res->body)["error"].get<std::string>().starts_with("Forbidden: "));
  }
  // A web page's POST never reaches the router.
  auto post = client().Post("/api/app/quit", {{"Origin", "http://evil.example"}}, std::string(4096, 'x'), "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 403);
  EXPECT_TRUE(handler_->calls().empty());

  const httplib::Headers accepted[] = {
      {{"Host", "localhost:" + port}},
      {{"Sec-Fetch-Site", "none"}},
  };
  for (const httplib::Headers& headers : accepted) {
    auto res = client().Get("/api/debug/health", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
  }
}

TEST_F(BridgeServerTest, BodiesAreCappedAtOneMebibyte) {
  // A JSON string exactly at the cap passes.
  const std::string at_cap = "\"" + std::string(kMaxBodyBytes - 2, 'a') + "\"";
  auto ok = client().Put("/api/ui/property/search-text", at_cap, "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);

  auto big = client().Put("/api/ui/property/search-text", at_cap + " ", "application/json");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(big->body, R"j({"error":"Request body too large (limit 1048576 bytes)"})j");
  EXPECT_EQ(big->get_header_value("Content-Type"), "application/json; charset=utf-8");

  // Without a length up front the cap holds as well.
  auto chunked = client().Post(
      "/api/ui/callback",
      [&](size_t offset, httplib::DataSink& sink) {
        if (offset >= 2 * kMaxBodyBytes) {
          sink.write("\"", 1);
          sink.done();
          return true;
        }
        const std::string block = (offset == 0 ? "\"" : "") + std::string(64 * 1024, 'a');
        return sink.write(block.data(), block.size());
      },
      "application/json");
  ASSERT_TRUE(chunked);
  EXPECT_EQ(chunked->status, 413) << chunked->body;
  EXPECT_EQ(handler_->calls().size(), 1u);  // only the first write
}

TEST_F(BridgeServerTest, BodyRoutesReadTheirBodiesThroughTheServer) {
  auto cli = client();
  cli.set_keep_alive(true);  // bodies must not leak into the next request
  auto put = cli.Put("/api/ui/property/a%2Fb/", R"({"value":true})", "application/json");
  auto callback = cli.Post("/api/ui/callback", R"({"name":"card-refresh","args":[3]})", "application/json");
  auto click = cli.Post("/api/ui/click", R"({"x":10,"y":20})", "application/json");
  auto bad = cli.Post("/api/ui/click", "", "application/json");
  auto quit = cli.Post("/api/app/quit", "ignored", "text/plain");
  auto cleanup = cli.Delete("/api/data/test-cleanup?serial_id=SNAGROVE-TEST-%31");
  auto health = cli.Get("/api/debug/health");
  for (auto* res : {&put, &callback, &click, &quit, &cleanup, &health}) {
    ASSERT_TRUE(*res);
    EXPECT_EQ((*res)->status, 200) << (*res)->body;
  }
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_TRUE(bad->body.starts_with(R"({"error":"Invalid JSON body: )"));

  const auto calls = handler_->calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].text, "a%2Fb");
  EXPECT_EQ(calls[0].value, true);
  EXPECT_EQ(calls[1].args, std::vector<json>{3});
  EXPECT_EQ(calls[2].x, 10);
  EXPECT_EQ(calls[3].op, "quit");
  EXPECT_EQ(calls[4].text, "SNAGROVE-TEST-1");
  EXPECT_EQ(calls[5].op, "health");
}

TEST_F(BridgeServerTest, HeadUnknownRoutesAndFailuresAnswerAsTheRouterSays) {
  auto head = client().Head("/api/debug/health");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 404);
  EXPECT_TRUE(head->body.empty());

  auto options = client().Options("/api/ui/cards");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->status, 404);

  auto unknown = client().Get("/api/nothing/here/?q=1");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(json::parse(unknown->body)["requested"], "GET /api/nothing/here");
  EXPECT_TRUE(handler_->calls().empty());

  handler_->fail_with = "UI query timed out: Timeout";
  auto failed = client().Get("/api/ui/cards");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  EXPECT_EQ(failed->body, R"({"error":"UI query timed out: Timeout"})");
}

TEST_F(BridgeServerTest, HandlesOneRequestAtATime) {
  handler_->ui_cards_delay = std::chrono::milliseconds(100);
  std::vector<std::thread> tools;
  std::atomic<int> answered{0};
  for (int i = 0; i < 4; ++i) {
    tools.emplace_back([&] {
      auto res = client().Get("/api/ui/cards");
      if (res && res->status == 200) ++answered;
    });
  }
  for (auto& tool : tools) tool.join();
  EXPECT_EQ(answered, 4);
  EXPECT_EQ(handler_->max_concurrent(), 1);
}

// Waits for `done` (what other threads bring about), at most a long while.
template <typename Done>
bool eventually(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST_F(BridgeServerTest, AQueryNeverHoldsUpAnotherRoutesAnswer) {
  // Ten tools query at once; each query stays in the handler until released.
  handler_->hold_queries();
  std::atomic<int> answered{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> tools;
  struct Release {
    FakeBridgeHandler& handler;
    std::vector<std::thread>& tools;
    ~Release() {
      handler.release_queries();
      for (auto& tool : tools) tool.join();
    }
  } release{*handler_, tools};
  for (int i = 0; i < 10; ++i) {
    tools.emplace_back([&] {
      auto res = client().Get("/api/data/query?sql=SELECT%201");
      if (res && res->status == 200) ++answered;
      if (res && res->status == 503) ++refused;
    });
  }
  // One runs, the next ones wait behind it and hold workers, the rest are
  // turned away at once so that workers are left for the other routes.
  ASSERT_TRUE(eventually([&] { return handler_->queries_inside() == 1 && refused == 10 - kMaxQueriesAtOnce; }));
  for (const char* route : {"/api/debug/health", "/api/ui/cards", "/api/debug/health"}) {
    auto res = client().Get(route);
    ASSERT_TRUE(res) << route;
    EXPECT_EQ(res->status, 200) << route;
  }
  // Answered while the query was still running.
  EXPECT_EQ(handler_->queries_inside(), 1);
  EXPECT_EQ(answered, 0);
  handler_->release_queries();
  ASSERT_TRUE(eventually([&] { return answered == kMaxQueriesAtOnce; }));
}

TEST_F(BridgeServerTest, AnswersOnlyTheAccountThatRunsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a client under another uid needs root (setpriv --reuid); not root here";
  // curl as the client, as this account or as nobody; prints the body, a
  // newline and the status.
  const auto fetch = [&](bool as_nobody, std::vector<std::string> request) {
    std::vector<std::string> curl = {"curl", "-q", "-s", "--noproxy", "*", "-w", "\n%{http_code}"};
    curl.insert(curl.end(), request.begin(), request.end());
    if (as_nobody) curl.insert(curl.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    auto run = platform::run_process({.program = curl.front(), .args = {curl.begin() + 1, curl.end()}});
    return run ? run->stdout_text : "could not start: " + run.error();
  };
  const std::string quit = "http://" + host() + "/api/app/quit";
  if (!fetch(false, {"-X", "POST", quit}).ends_with("\n200")) GTEST_SKIP() << "curl cannot reach the bridge here";
  ASSERT_EQ(handler_->calls().size(), 1u);

  // nobody's connections are closed unanswered: curl reports no status.
  EXPECT_EQ(fetch(true, {"http://" + host() + "/api/debug/health"}), "\n000");
  EXPECT_EQ(fetch(true, {"-X", "POST", "--data", "x", quit}), "\n000");
  EXPECT_EQ(handler_->calls().size(), 1u);  // nothing of nobody's was routed
}

// A socket connected to 127.0.0.1:port, or -1. System calls only, so a
// forked child may use it too.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// In a child process as uid 65534: connects to `port`, sends `head` and waits
// up to two seconds. 0 when the server ended the connection without a byte of
// answer, 1 when it answered, 2 when it kept waiting, 3 and up on a failure.
int foreign_client(std::uint16_t port, const std::string& head) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Only system calls from here on: the parent has threads.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = connect_to(port);
    if (fd < 0) ::_exit(4);
    if (::send(fd, head.data(), head.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(head.size())) ::_exit(5);
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&watched, 1, 2000) <= 0) ::_exit(2);
    char byte;
    ::_exit(::recv(fd, &byte, 1, 0) > 0 ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(BridgeServerTest, AnotherAccountsConnectionIsClosedBeforeItsHeadIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "a client under another uid needs root to change its uid; not root here";
  // An unfinished head: the server would wait for the rest if it read it.
  const std::string unfinished = "GET /api/debug/health HTTP/1.1\r\nHost: " + host() + "\r\nX-Pad: ";
  EXPECT_EQ(foreign_client(port_, unfinished), 0);
  EXPECT_EQ(foreign_client(port_, ""), 0);
  EXPECT_EQ(foreign_client(port_, unfinished + "1\r\n\r\n"), 0);
  EXPECT_TRUE(handler_->calls().empty());
  auto own = client().Get("/api/debug/health");  // the owner is served as before
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
}

// Sends `request` as it is on a fresh connection and returns what comes back
// before the server closes it or two seconds pass.
std::string raw_exchange(std::uint16_t port, const std::string& request) {
  const int fd = connect_to(port);
  timeval limit{.tv_sec = 2, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  std::string reply;
  if (fd >= 0 && ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return reply;
}

TEST_F(BridgeServerTest, OversizedHeadsEndTheirConnectionUnrouted) {
  // The request line, Host and Connection, then `count` more header lines.
  const auto head = [&](size_t count) {
    std::string text = "GET /api/debug/health HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n";
    for (size_t i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": 1\r\n";
    return text;
  };
  const struct {
    std::string request;
    bool answered;
  } cases[] = {
      {head(kMaxHeaderLines - 2) + "\r\n", true},
      {head(kMaxHeaderLines - 1) + "\r\n", false},
      {head(0) + "X-Big: " + std::string(kMaxHeadBytes, 'x') + "\r\n\r\n", false},
      {head(0) + "X-Big: " + std::string(8 * kMaxHeadBytes, 'x'), false},  // not even a line end
  };
  for (const auto& c : cases) {
    const auto began = std::chrono::steady_clock::now();
    const std::string reply = raw_exchange(port_, c.request);
    // Kept open, the connection would last until raw_exchange gives up (2 s).
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500)) << c.request.size();
    if (c.answered) {
      EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    } else {
      // The answer may be lost to the reset of a connection closed unread.
      EXPECT_TRUE(reply.empty() || reply.starts_with("HTTP/1.1 431")) << reply.substr(0, 100);
      if (!reply.empty()) {
        EXPECT_TRUE(reply.ends_with(R"j({"error":"Request head too large (limit 100 header lines, 65536 bytes)"})j"));
      }
    }
  }
  EXPECT_EQ(handler_->calls().size(), 1u);
}

// A bridge server whose requests must arrive within 300 ms (or `limits`),
// serving until it is destroyed.
struct QuickServer {
  explicit QuickServer(RequestTimeLimits limits = {.whole = std::chrono::milliseconds(300)})
      : server(handler, limits), port(server.bind(0).value_or(0)), thread([this] { server.serve(); }) {
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::shared_ptr<FakeBridgeHandler> handler = std::make_shared<FakeBridgeHandler>();
  DebugServer server;
  std::uint16_t port;
  std::thread thread;

  ~QuickServer() {
    server.stop();
    thread.join();
  }
  std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
};

// Sends `start`, then one byte every 50 ms, each well within the read
// timeout, until an answer comes (at most 3 s); the answer.
std::string drip_until_answered(std::uint16_t port, const std::string& start) {
  const int fd = connect_to(port);
  if (fd < 0 || ::send(fd, start.data(), start.size(), 0) != static_cast<ssize_t>(start.size())) return "";
  std::string reply;
  for (int i = 0; i < 60; ++i) {
    pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&watched, 1, 50) > 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<size_t>(n));
      break;
    }
    if (::send(fd, "X", 1, MSG_NOSIGNAL) != 1) break;
  }
  ::close(fd);
  return reply;
}

TEST(BridgeServer, ARequestSlowerThanItsTimeLimitLosesItsConnection) {
  QuickServer quick;
  ASSERT_NE(quick.port, 0);
  const auto began = std::chrono::steady_clock::now();
  const std::string reply = drip_until_answered(quick.port, "GET /api/debug/health HTTP/1.1\r\n" + quick.host());
  const auto took = std::chrono::steady_clock::now() - began;

  EXPECT_GE(took, std::chrono::milliseconds(250));
  EXPECT_LT(took, std::chrono::milliseconds(2500));  // the drip alone would last 3 s
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 408")) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"error":"Request took longer than its time limit to arrive"})")) << reply;
  EXPECT_TRUE(quick.handler->calls().empty());
}

// Whether the server has ended the connection (an end or a reset is there to read).
bool closed_by_server(int fd) {
  pollfd watched{.fd = fd, .events = POLLIN, .revents = 0};
  if (::poll(&watched, 1, 0) <= 0) return false;
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(BridgeServerTest, IdleConnectionsNeverKeepTheOwnersNextRequestWaiting) {
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = connect_to(port_);
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  // One that was answered once and then kept open idles too.
  auto kept = client();
  kept.set_keep_alive(true);
  ASSERT_TRUE(kept.Get("/api/debug/health"));

  const auto began = std::chrono::steady_clock::now();
  auto res = client().Get("/api/debug/health");
  const auto took = std::chrono::steady_clock::now() - began;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Generous: waiting behind any idle connection would take its whole 2 s.
  EXPECT_LT(took, std::chrono::milliseconds(1000));

  // Past the cap the longest idle ones were closed; the rest end when their
  // first byte has not come within its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GE(std::ranges::count_if(idle, closed_by_server), 200 - static_cast<long>(kMaxOpenConnections));
  std::this_thread::sleep_for(kFirstByteWait + std::chrono::milliseconds(1000));
  EXPECT_EQ(std::ranges::count_if(idle, closed_by_server), 200);
  for (const int fd : idle) ::close(fd);
}

TEST(BridgeServer, ABodyDrippedPastTheTimeLimitGets408AndAMultipartBody400Unread) {
  QuickServer quick;
  ASSERT_NE(quick.port, 0);
  // The head whole, then the body a byte at a time.
  const std::string reply = drip_until_answered(
      quick.port, "POST /api/ui/callback HTTP/1.1\r\n" + quick.host() + "Content-Length: 100\r\n\r\n");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 408")) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"error":"Request took longer than its time limit to arrive"})")) << reply;

  // A form is refused before its body is read, and its connection ends.
  for (const char* type : {"multipart/form-data; boundary=b", " Multipart/Mixed; boundary=b"}) {
    SCOPED_TRACE(type);
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n";
    const std::string form = "POST /api/ui/callback HTTP/1.1\r\n" + quick.host() + "Content-Type: " + type +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string answer = raw_exchange(quick.port, form);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400")) << answer;
    EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
    EXPECT_TRUE(answer.ends_with(R"({"error":"Multipart bodies are not accepted"})")) << answer;
  }
  EXPECT_TRUE(quick.handler->calls().empty());
}

// Clients that send their heads one line at a time, each line well within the
// read timeout: each head ends at its own deadline, and past the cap on open
// connections they are closed first, so the owner's request is answered
// within a few head deadlines however many there are.
TEST(BridgeServer, SlowHeadsNeverKeepTheOwnerWaiting) {
  for (const int count : {8, 16, 64}) {
    SCOPED_TRACE(count);
    QuickServer quick({.head = std::chrono::milliseconds(200)});
    ASSERT_NE(quick.port, 0);
    const std::string start = "GET /api/debug/health HTTP/1.1\r\n" + quick.host();
    std::vector<int> slow;
    for (int i = 0; i < count; ++i) {
      slow.push_back(connect_to(quick.port));
      ASSERT_GE(slow.back(), 0);
      ::send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL);
    }
    std::atomic<bool> done = false;
    std::thread drip([&] {
      while (!done) {
        for (const int fd : slow) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // every worker is in a slow head

    const auto began = std::chrono::steady_clock::now();
    const std::string reply = raw_exchange(quick.port, start + "Connection: close\r\n\r\n");
    const auto took = std::chrono::steady_clock::now() - began;
    done = true;
    drip.join();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
    // Behind every slow head at most: 32 open connections over 8 workers.
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    // The slow ones were answered 408 or closed; none reached the router.
    for (const int fd : slow) {
      std::string answer;
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
      EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 408")) << answer;
      ::close(fd);
    }
    EXPECT_EQ(quick.handler->calls().size(), 1u);
  }
}

// A body that stops coming, its head whole, is answered as one that trickles
// past the time limit, once no byte has come for the read timeout.
TEST(BridgeServer, ABodyThatStopsComingGets408) {
  QuickServer quick({.stall = std::chrono::milliseconds(200)});
  ASSERT_NE(quick.port, 0);
  const auto began = std::chrono::steady_clock::now();
  const std::string reply = raw_exchange(
      quick.port, "POST /api/ui/callback HTTP/1.1\r\n" + quick.host() + "Content-Length: 100\r\n\r\n{\"name\":");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 408")) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"error":"Request took longer than its time limit to arrive"})")) << reply;
  EXPECT_TRUE(quick.handler->calls().empty());
}

TEST_F(BridgeServerTest, APostWithoutLengthHasAnEmptyBodyAndIsAnsweredAtOnce) {
  // As `curl -X POST` sends it: no Content-Length, no chunks.
  const std::string reply =
      raw_exchange(port_, "POST /api/app/quit HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"op":"quit"})")) << reply;
}

TEST_F(BridgeServerTest, ASecondServerCannotTakeTheSamePort) {
  DebugServer second(std::make_shared<FakeBridgeHandler>());
  auto bound = second.bind(port_);
  ASSERT_FALSE(bound);
  EXPECT_EQ(bound.error(), "Address already in use");
}

TEST(BridgePort, ParsesOnlyPlainDecimalPorts) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"8080", 8080},      {"+8080", 8080}, {"0", 0},      {"65535", 65535}, {"", std::nullopt}, {"abc", {}},
      {"-1", {}},          {" 8080", {}},   {"8080 ", {}}, {"65536", {}},    {"++80", {}},       {"+", {}},
      {"99999999999", {}}, {"80a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_port(c.text), c.port) << c.text;

  test::TempEnv env;
  env.unset("SNAGROVE_PORT");
  EXPECT_EQ(bridge_port(), 9876);
  env.set("SNAGROVE_PORT", " 8080");
  EXPECT_EQ(bridge_port(), 9876);
  env.set("SNAGROVE_PORT", "+8080");
  EXPECT_EQ(bridge_port(), 8080);
}

std::uint16_t free_port() {
  DebugServer probe(std::make_shared<FakeBridgeHandler>());
  return probe.bind(0).value_or(0);
}

TEST(StartDebugServer, ServesOnItsOwnThreadAtTheConfiguredPort) {
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  test::TempEnv env;
  env.set("SNAGROVE_PORT", std::to_string(port));
  auto handler = std::make_shared<FakeBridgeHandler>();

  testing::internal::CaptureStderr();
  start_debug_server(handler);
  httplib::Client client("127.0.0.1", port);
  auto res = client.Get("/api/debug/health");
  for (int i = 0; i < 500 && !res; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    res = client.Get("/api/debug/health");
  }
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const std::string p = std::to_string(port);
  EXPECT_NE(log.find("[snagrove] Starting debug server on port " + p + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[snagrove] Server listening on 127.0.0.1:" + p + "\n"), std::string::npos) << log;
  ASSERT_EQ(handler->calls().size(), 1u);
  EXPECT_EQ(handler->calls()[0].thread_name, "snagrove-http");
}

TEST(StartDebugServer, APortInUseIsLoggedAndLeavesTheBridgeOff) {
  DebugServer first(std::make_shared<FakeBridgeHandler>());
  const auto port = first.bind(0);
  ASSERT_TRUE(port);
  auto handler = std::make_shared<FakeBridgeHandler>();

  testing::internal::CaptureStderr();
  serve_requests(handler, *port);  // returns at once: nothing to serve
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[snagrove] Failed to bind on 127.0.0.1:" + std::to_string(*port) + ": Address already in use\n");
  EXPECT_EQ(handler.use_count(), 1);  // the bridge let go of the handler
}

}  // namespace
}  // namespace mw::snagrove
