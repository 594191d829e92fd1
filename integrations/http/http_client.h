#pragma once
// The one HTTPS client of the program (libcurl underneath, opened at the
// first request; when it cannot be, every request fails with status 0 and a
// text that says so). Every request is verified TLS, has a connect and a
// total time limit and a cap on the body it reads; a request that carries a
// secret header never follows a redirect. Nothing here logs, and no error
// text ever holds a header value.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "integrations/http/deadlines.h"

namespace mw::http {

using namespace std::chrono_literals;

// Long enough for a slow store or CDN, short enough that a silent server
// costs the sync thread half a minute, not the rest of the session.
inline constexpr std::chrono::milliseconds kConnectTimeout = 10s;
inline constexpr std::chrono::milliseconds kTotalTimeout = 30s;
inline constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;
inline constexpr long kMaxRedirects = 5;

struct Header {
  std::string name;
  std::string value;
  bool secret = false;  // a token: the request then never follows redirects
};

// One request. Only "https://" URLs are sent; redirects (token-free requests
// only) may lead to "https://" URLs alone.
enum class Method { Get, Post };

struct Request {
  Method method = Method::Get;
  std::string url;
  std::vector<Header> headers;
  std::string body;  // sent with POST
  std::chrono::milliseconds connect_timeout = kConnectTimeout;
  std::chrono::milliseconds total_timeout = kTotalTimeout;
  std::size_t max_body_bytes = kMaxBodyBytes;
  // The call's deadline caps `total_timeout` where it is the shorter.
  remote::CallKind kind = remote::CallKind::Read;
};

// A final answer with a status below 300.
struct Response {
  long status = 0;
  std::string body;
};

// `status` is 0 when no answer came (name resolution, connection, TLS,
// time-out, a body over the cap); otherwise the answer's status: 400 and
// above, or a 3xx that was not followed.
struct HttpError {
  long status = 0;
  std::string message;
};

std::expected<Response, HttpError> send(const Request& request);

// Test-only: trust this PEM bundle instead of the system's store (verification
// stays on). An empty path goes back to the system's store.
void set_test_ca_bundle(const std::filesystem::path& pem_file);

}  // namespace mw::http
