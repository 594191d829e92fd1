/*
 * Keeps product pictures in a folder beside the database, each named by product id and extension.
 * fetch_product_image is the main path: it takes https URLs only, answers from the cache when a
 * non-empty file is there, and otherwise downloads, through gh for the program's own repository
 * and over plain HTTPS for other URLs or when gh gives nothing. The extension of a new file comes
 * from its bytes, not from the URL, so lookups try several extensions. The file is written before
 * copies under other extensions are removed. Failures come back as an empty optional, and the
 * pre-fetch moves on to the next product.
 */
#include "app/remote/product_image_cache.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "integrations/github/base64.h"
#include "integrations/github/endpoint_path.h"
#include "integrations/github/gh_runner.h"
#include "integrations/http/http_client.h"
#include "integrations/http/url_encoding.h"
#include "platform/debug_form.h"
#include "platform/json_read.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "service/db/database_path.h"

namespace mw {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRawFilePrefix = "https://raw.githubusercontent.com/";
constexpr std::array<std::string_view, 5> kUrlExtensions = {"jpg", "jpeg", "png", "webp", "gif"};
constexpr std::array<std::string_view, 4> kFallbackExtensions = {"png", "jpg", "jpeg", "webp"};
// Used for clean-up, so it has to contain each extension that cache_file may be given elsewhere
// here; one left out would leave old copies behind.
constexpr std::array<std::string_view, 5> kAllExtensions = {"png", "jpg", "jpeg", "webp", "gif"};

// The product's file with this extension, or none when the product id cannot
// stand as one file-name component (it would leave the cache folder).
std::optional<fs::path> cache_file(std::string_view product_id, std::string_view extension) {
  if (!github::checked_key(product_id)) return std::nullopt;
  auto dir = image_cache_dir();
  if (!dir) return std::nullopt;
  return *dir / fmt::format("{}.{}", product_id, extension);
}

// A zero-byte file counts as absent, so it is downloaded again. A missing file sets `ec` and gives
// false instead of throwing.
bool non_empty_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return !ec && size > 0;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each "%XX" into one byte, so "%2F" becomes 2 * 16 + 15 = 47, a "/". A broken escape
// refuses the whole text instead of being kept as it stands.
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: "%2F" has size 3 and passes at i = 0 (2 < 3), while
    // "ab%2" has size 4 and fails at i = 2 (4 >= 4).
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// A URL path segment as one endpoint component: decoded, refused when it is
// empty, "." or ".." or holds "/", "\" or ":", and encoded again.
std::optional<std::string> endpoint_segment(std::string_view segment) {
  // Decoding comes before the check so that an escaped separator or "%2E%2E" is judged as the "/"
  // or ".." it stands for. Encoding again gives one form, whichever way the URL spelled it.
  auto decoded = percent_decode(segment);
  if (!decoded || !github::checked_key(*decoded)) return std::nullopt;
  return http::percent_encode(*decoded);
}

// The size test makes the prefix test an equality; without it a longer name that merely begins
// with `b` would match.
bool ascii_iequal(std::string_view a, std::string_view b) { return a.size() == b.size() && text::starts_with_ci(a, b); }

// Keeps empty parts: "a//b" gives "a", "" and "b", and an empty text gives one empty part. The
// parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// "/repos/{owner}/{repo}/contents/{path}?ref={branch}" for a raw-file URL of
// the program's own repository; none for any other URL. Images elsewhere are
// public and go over plain HTTPS, so the user's login never reads a
// repository that an issue body merely names.
std::optional<std::string> contents_endpoint(std::string_view url) {
  if (!url.starts_with(kRawFilePrefix)) return std::nullopt;
  std::string_view rest = url.substr(kRawFilePrefix.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  const size_t owner_end = rest.find('/');
  // Each search runs only if the one before found a slash, since npos + 1 wraps to 0 and would
  // find the first slash again. For "o/r/main/img/a.png" the three ends are 1, 3 and 8, leaving
  // "img/a.png" as the path. The branch is taken as a single segment.
  const size_t repo_end = owner_end == std::string_view::npos ? owner_end : rest.find('/', owner_end + 1);
  const size_t branch_end = repo_end == std::string_view::npos ? repo_end : rest.find('/', repo_end + 1);
  if (branch_end == std::string_view::npos) return std::nullopt;
  const auto owner = endpoint_segment(rest.substr(0, owner_end));
  const auto repo = endpoint_segment(rest.substr(owner_end + 1, repo_end - owner_end - 1));
  const auto branch = endpoint_segment(rest.substr(repo_end + 1, branch_end - repo_end - 1));
  if (!owner || !repo || !branch) return std::nullopt;
  // GitHub ignores case in owner and repository names, so the comparison does too.
  if (!ascii_iequal(*owner, github::kRepoOwner) || !ascii_iequal(*repo, github::kRepoName)) return std::nullopt;
  std::string path;
  // Segments are checked one by one, so a doubled or trailing slash, or an empty path, yields an
  // empty segment and refuses the URL.
  for (const std::string_view segment : split(rest.substr(branch_end + 1), '/')) {
    const auto encoded = endpoint_segment(segment);
    if (!encoded) return std::nullopt;
    if (!path.empty()) path += '/';
    path += *encoded;
  }
  return fmt::format("/repos/{}/{}/contents/{}?ref={}", *owner, *repo, path, *branch);
}

}  // namespace

// Only names the folder; fetch_product_image creates it.
std::optional<fs::path> image_cache_dir() {
  auto db = database_path();
  if (!db) return std::nullopt;
  return db->parent_path() / "product-images";
}

std::optional<fs::path> cache_path_for_url(std::string_view product_id, std::string_view url) {
  const std::string_view without_query = url.substr(0, url.find('?'));
  const size_t dot = without_query.rfind('.');
  // "a.png?v=2" gives "png". Without a dot in the file name the tail may begin in the host name;
  // that matches no accepted extension and becomes "jpg", as does "PNG", because the comparison is
  // case-sensitive.
  const std::string_view tail = dot == std::string_view::npos ? without_query : without_query.substr(dot + 1);
  const bool accepted = std::ranges::find(kUrlExtensions, tail) != kUrlExtensions.end();
  return cache_file(product_id, accepted ? tail : "jpg");
}

std::optional<fs::path> cached_image_path(std::string_view product_id, std::string_view url) {
  if (url.empty()) return std::nullopt;
  auto own = cache_path_for_url(product_id, url);
  if (!own) return std::nullopt;
  if (non_empty_file(*own)) return own;
  // The writer names files by content, so a URL ending in ".jpg" that delivered PNG bytes is found
  // here as ".png".
  for (const std::string_view extension : kFallbackExtensions) {
    if (auto path = cache_file(product_id, extension); path && non_empty_file(*path)) return path;
  }
  return std::nullopt;
}

// Writes nothing, despite its name: it picks the path that suits the bytes, and the caller does
// the writing.
std::optional<fs::path> write_image_cache(std::string_view product_id, std::string_view bytes) {
  return cache_file(product_id, sniff_image_extension(bytes));
}

// `keep` has to be a path built by cache_file, as the comparison is between paths, not files. Call
// it only after the new file is stored, or a failed write would leave the product without a
// picture.
void remove_stale_image_variants(std::string_view product_id, const fs::path& keep) {
  for (const std::string_view extension : kAllExtensions) {
    auto candidate = cache_file(product_id, extension);
    if (!candidate || *candidate == keep) continue;
    std::error_code ignored;
    fs::remove(*candidate, ignored);
  }
}

std::string sniff_image_extension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "jpg";
  // A RIFF file has its tag at bytes 0 to 3, a size at 4 to 7 and the form type at 8 to 11. Bytes
  // that match no signature are called "jpg".
  if (bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "webp";
  return "jpg";
}

std::optional<std::string> download_https(std::string_view url, std::string_view product_id) {
  auto response = http::send({.method = http::Method::Get, .url = std::string(url)});
  if (!response) {
    logf("[product-image] Download failed for {}: {}", product_id, response.error().message);
    return std::nullopt;
  }
  return std::move(response->body);
}

std::optional<std::string> download_via_gh_api(std::string_view url) {
  const auto endpoint = contents_endpoint(url);
  if (!endpoint) return std::nullopt;
  const auto gh = github::find_gh_binary();
  if (!gh) return std::nullopt;
  auto run = github::run_gh(*gh, {"api", *endpoint});
  if (!run) {
    logf("[product-image] gh api exec error: {}", run.error());
    return std::nullopt;
  }
  if (!run->success()) {
    logf("[product-image] gh api failed: {}", text::trim(github::lossy(run->stderr_text)));
    return std::nullopt;
  }
  auto answer = platform::parse_json(run->stdout_text);
  if (!answer) {
    logf("[product-image] gh api json parse error: {}", answer.error());
    return std::nullopt;
  }
  // GitHub answers with an array when the path is a folder; taking end() for anything but an
  // object lets one test cover that and a missing field.
  const auto content = answer->is_object() ? answer->find("content") : answer->end();
  if (content == answer->end() || !content->is_string()) {
    log_line("[product-image] gh api response missing 'content' field");
    return std::nullopt;
  }
  std::string wrapped = content->get<std::string>();
  // GitHub breaks the base64 text into lines, so the newlines are taken out before decoding.
  std::erase(wrapped, '\n');
  auto bytes = github::base64_decode(wrapped);
  if (!bytes) {
    logf("[product-image] base64 decode error: {}", bytes.error());
    return std::nullopt;
  }
  return std::move(*bytes);
}

std::optional<fs::path> fetch_product_image(std::string_view url, std::string_view product_id) {
  if (!url.starts_with("https://")) {
    logf("[product-image] Rejecting non-https image URL for {}: {}", product_id, url);
    return std::nullopt;
  }
  // cache_file would refuse such an id as well, but only after the download had been made.
  if (!github::checked_key(product_id)) {
    logf("[product-image] Refusing product id {} as a file name", debug_quoted(product_id));
    return std::nullopt;
  }
  const auto dir = image_cache_dir();
  if (!dir) return std::nullopt;
  if (platform::create_private_folders(*dir)) return std::nullopt;
  if (auto hit = cached_image_path(product_id, url)) {
    logf("[product-image] Cache hit for {}: {}", product_id, hit->string());
    return hit;
  }
  std::optional<std::string> bytes;
  // gh goes first because its login can read the repository when it is private. It gives nothing
  // for other repositories or on failure, and plain HTTPS is then tried.
  if (url.starts_with(kRawFilePrefix)) bytes = download_via_gh_api(url);
  if (!bytes) bytes = download_https(url, product_id);
  if (!bytes) return std::nullopt;
  auto path = write_image_cache(product_id, *bytes);
  if (!path) return std::nullopt;
  if (auto written = platform::write_file_atomically(*path, *bytes); !written) {
    logf("[product-image] Failed to write cache for {}: {}", product_id, written.error());
    return std::nullopt;
  }
  remove_stale_image_variants(product_id, *path);
  logf("[product-image] Cached {} -> {}", product_id, path->string());
  return path;
}

void prefetch_product_images(SqliteRepository& database) {
  auto products = database.list_products();
  if (!products) {
    logf("[product-image] prefetch: failed to read products: {}", debug_form(products.error()));
    return;
  }
  int downloaded = 0;
  int cached = 0;
  for (const Product& product : *products) {
    if (!product.image_url || product.image_url->empty()) continue;
    // An id that gives no path falls through to fetch_product_image, which refuses it and logs
    // why.
    if (auto path = cache_path_for_url(product.product_id, *product.image_url)) {
      // A name the file system refuses (too long, say) costs this product
      // only: the pre-fetch goes on with the next one.
      std::error_code ec;
      const bool exists = fs::exists(*path, ec);
      if (ec) {
        logf("[product-image] prefetch: skipping {}: {}", product.product_id, ec.message());
        continue;
      }
      if (exists) {
        ++cached;
        continue;
      }
    }
    if (fetch_product_image(*product.image_url, product.product_id)) ++downloaded;
  }
  if (downloaded > 0 || cached > 0) {
    logf("[product-image] prefetch complete: {} downloaded, {} already cached", downloaded, cached);
  }
}

}  // namespace mw
