#include "integrations/http/http_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string_view>

namespace mw::http {
namespace {

std::mutex ca_mutex;
std::string ca_bundle;  // guarded by ca_mutex

std::string test_ca_bundle() {
  std::lock_guard lock(ca_mutex);
  return ca_bundle;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool overflow = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // makes curl stop with CURLE_WRITE_ERROR
  }
  sink->body.append(data, n);
  return n;
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

void set_test_ca_bundle(const std::filesystem::path& pem_file) {
  std::lock_guard lock(ca_mutex);
  ca_bundle = pem_file.string();
}

std::expected<Response, HttpError> send(const Request& request) {
  if (!request.url.starts_with("https://")) return std::unexpected(HttpError{0, "only https URLs are fetched"});

  init_curl_once();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::unexpected(HttpError{0, "could not start an HTTP request"});
  CURL* c = curl.get();

  bool carries_secret = false;
  curl_slist* raw_headers = nullptr;
  for (const Header& h : request.headers) {
    // A line break would let a value (a pasted token, say) add headers of its own.
    if (has_line_break(h.name) || has_line_break(h.value)) {
      curl_slist_free_all(raw_headers);
      return std::unexpected(HttpError{0, fmt::format("header {} holds a line break", h.name)});
    }
    carries_secret = carries_secret || h.secret;
    raw_headers = curl_slist_append(raw_headers, fmt::format("{}: {}", h.name, h.value).c_str());
  }
  raw_headers = curl_slist_append(raw_headers, "Expect:");
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw_headers);

  Sink sink{.limit = request.max_body_bytes};
  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (const std::string ca = test_ca_bundle(); !ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  const auto total = std::min(request.total_timeout, remote::deadline_for(request.kind));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(request.connect_timeout, total).count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  // A token must never travel to wherever a redirect points.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, carries_secret ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_USERAGENT, "merrowin/0.1");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  if (request.method == Method::Post) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.c_str());
  }

  const CURLcode rc = curl_easy_perform(c);
  if (sink.overflow) {
    return std::unexpected(HttpError{0, fmt::format("response body larger than {} bytes", request.max_body_bytes)});
  }
  if (rc != CURLE_OK) {
    return std::unexpected(HttpError{0, error_text[0] ? std::string(error_text) : curl_easy_strerror(rc)});
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return std::unexpected(HttpError{status, fmt::format("status code {}", status)});
  if (status >= 300)
    return std::unexpected(HttpError{status, fmt::format("redirect not followed (status code {})", status)});
  return Response{status, std::move(sink.body)};
}

}  // namespace mw::http
