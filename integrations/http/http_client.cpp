/*
 * Performs one blocking HTTPS request per call of `send`, through libcurl functions looked up at
 * run time. A request is checked first, then the library is loaded or its earlier outcome reused,
 * a fresh handle is set up, and the body is gathered into a capped sink. The transfer's outcome is
 * then sorted into a response or an error. Calls share only the loaded function table and the test
 * CA path, which has its own mutex.
 */
#include "integrations/http/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/shared_library.h"

namespace mw::http {
namespace {

std::mutex ca_mutex;
std::string ca_bundle;  // guarded by ca_mutex

std::string test_ca_bundle() {
  std::lock_guard lock(ca_mutex);
  return ca_bundle;
}

// libcurl and the tree below it (TLS, LDAP, SSH, Kerberos...) are opened at
// the first request, not before main(): no request is made before the first
// frame.
struct Curl {
  // decltype takes the signatures from curl's header without calling the functions by name, so
  // nothing here needs libcurl at link time. A further libcurl call needs both a member here and a
  // Symbol in `load_curl`.
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

std::expected<Curl, std::string> load_curl() {
  using platform::Symbol;
  Curl curl;
  const auto library = platform::SharedLibrary::open_resolved(
      "libcurl.so.4", Symbol{"curl_global_init", curl.global_init}, Symbol{"curl_easy_init", curl.easy_init},
      Symbol{"curl_easy_setopt", curl.easy_setopt}, Symbol{"curl_easy_perform", curl.easy_perform},
      Symbol{"curl_easy_getinfo", curl.easy_getinfo}, Symbol{"curl_easy_strerror", curl.easy_strerror},
      Symbol{"curl_easy_cleanup", curl.easy_cleanup}, Symbol{"curl_slist_append", curl.slist_append},
      Symbol{"curl_slist_free_all", curl.slist_free_all});
  if (!library) return std::unexpected(library.error());
  // Once, before the first handle, as libcurl asks; not thread-safe itself.
  if (const CURLcode rc = curl.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return std::unexpected(std::string(curl.easy_strerror(rc)));
  return curl;
}

// The first request loads libcurl; every later one finds the outcome.
const std::expected<Curl, std::string>& curl_library() {
  // The static is initialised once even when several threads send their first request together. A
  // failure is kept as well, so loading is not tried again in this process.
  static const std::expected<Curl, std::string> loaded = load_curl();
  return loaded;
}

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool overflow = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // A body of exactly `limit` bytes is accepted. With a limit of 10 and 8 bytes held, a chunk of 3
  // is refused whole, since 11 is over 10.
  if (sink->body.size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The deleters carry a function pointer because the cleanup functions are known only once the
// library is loaded.
struct CurlDeleter {
  void (*cleanup)(CURL*);
  void operator()(CURL* c) const { cleanup(c); }
};
struct SlistDeleter {
  void (*free_all)(curl_slist*);
  void operator()(curl_slist* l) const { free_all(l); }
};

}  // namespace

void set_test_ca_bundle(const std::filesystem::path& pem_file) {
  std::lock_guard lock(ca_mutex);
  ca_bundle = pem_file.string();
}

std::expected<Response, HttpError> send(const Request& request) {
  if (!request.url.starts_with("https://")) return std::unexpected(HttpError{0, "only https URLs are fetched"});

  const auto& library = curl_library();
  if (!library) return std::unexpected(HttpError{0, "libcurl could not be loaded: " + library.error()});
  const Curl& api = *library;
  std::unique_ptr<CURL, CurlDeleter> curl(api.easy_init(), CurlDeleter{api.easy_cleanup});
  if (!curl) return std::unexpected(HttpError{0, "could not start an HTTP request"});
  CURL* c = curl.get();

  bool carries_secret = false;
  curl_slist* raw_headers = nullptr;
  for (const Header& h : request.headers) {
    // A line break would let a value (a pasted token, say) add headers of its own.
    if (has_line_break(h.name) || has_line_break(h.value)) {
      // No unique_ptr owns the list yet, so this early return must free it by hand. The error
      // names the header but leaves out its value.
      api.slist_free_all(raw_headers);
      return std::unexpected(HttpError{0, fmt::format("header {} holds a line break", h.name)});
    }
    carries_secret = carries_secret || h.secret;
    raw_headers = api.slist_append(raw_headers, fmt::format("{}: {}", h.name, h.value).c_str());
  }
  // A header name with nothing after the colon makes libcurl leave that header out. Otherwise it
  // may send "Expect: 100-continue" with a larger POST and wait for the server's go-ahead.
  raw_headers = api.slist_append(raw_headers, "Expect:");
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw_headers, SlistDeleter{api.slist_free_all});

  Sink sink{.limit = request.max_body_bytes};
  char error_text[CURL_ERROR_SIZE] = {};
  // `easy_setopt` is variadic, so the compiler does not convert its arguments: a numeric option
  // must be passed as exactly long or curl_off_t, hence the L suffixes and casts.
  api.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  api.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // libcurl copies string options, so `ca` may go out of scope right after the call.
  if (const std::string ca = test_ca_bundle(); !ca.empty()) api.easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  // Keeps libcurl from using signals for its time-outs, which is unsuitable in a program with
  // several threads.
  api.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The shorter limit wins: a default read gets 30 s although its deadline is 60 s, and an upload
  // asking for 400 s gets 300 s. The connect limit is cut to the same total.
  const auto total = std::min(request.total_timeout, remote::deadline_for(request.kind));
  api.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(request.connect_timeout, total).count()));
  api.easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  // A token must never travel to wherever a redirect points.
  api.easy_setopt(c, CURLOPT_FOLLOWLOCATION, carries_secret ? 0L : 1L);
  api.easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  api.easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  api.easy_setopt(c, CURLOPT_USERAGENT, "merrowin/0.1");
  api.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  api.easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  api.easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  api.easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  if (request.method == Method::Post) {
    // The explicit size lets a body with NUL bytes go out whole. libcurl does not copy the body,
    // so `request` must stay unchanged until the transfer ends.
    api.easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    api.easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
  }

  const CURLcode rc = api.easy_perform(c);
  // Tested before `rc`, because stopping in `collect` also makes the transfer fail, and the caller
  // would then see only a general write error.
  if (sink.overflow) {
    return std::unexpected(HttpError{0, fmt::format("response body larger than {} bytes", request.max_body_bytes)});
  }
  if (rc != CURLE_OK) {
    return std::unexpected(HttpError{0, error_text[0] ? std::string(error_text) : api.easy_strerror(rc)});
  }
  long status = 0;
  api.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // libcurl counts a 4xx or 5xx answer as a completed transfer, so the status is checked here; the
  // body of such an answer is dropped.
  if (status >= 400) return std::unexpected(HttpError{status, fmt::format("status code {}", status)});
  if (status >= 300)
    return std::unexpected(HttpError{status, fmt::format("redirect not followed (status code {})", status)});
  return Response{status, std::move(sink.body)};
}

}  // namespace mw::http
