/*
 * Turns a Discord user id and avatar hash into a CDN address and a cache file, and downloads the
 * one into the other. The two builders reject bad ids by returning nothing, and fetch_avatar turns
 * that and each later failure into a message text. It does not look for a cached file first, so
 * each call with valid input that gets its folder sends a request.
 */
#include "integrations/discord/avatar_fetcher.h"

#include <fmt/format.h>

#include <system_error>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/http/url_encoding.h"
#include "platform/known_folders.h"
#include "platform/temp_file.h"

namespace mw::discord {
namespace {

// A 256-pixel avatar is a few dozen KiB; anything far larger is not one.
constexpr std::size_t kMaxAvatarBytes = 8 * 1024 * 1024;

}  // namespace

std::optional<std::string> avatar_cdn_url(std::string_view user_id, std::string_view avatar_hash) {
  if (avatar_hash.empty() || !http::is_ascii_digits(user_id)) return std::nullopt;
  // Encoding the hash keeps a slash or question mark in it from changing the path or the query.
  return fmt::format("{}/avatars/{}/{}.png?size=256", http::service_endpoints().discord_cdn, user_id,
                     http::percent_encode(avatar_hash));
}

std::filesystem::path avatar_cache_dir(const std::filesystem::path& database_file) {
  // For /data/merrowin.db this is /data/avatars; a bare file name gives a relative "avatars".
  return database_file.parent_path() / "avatars";
}

std::optional<std::filesystem::path> avatar_cache_path(const std::filesystem::path& cache_dir,
                                                       std::string_view user_id) {
  if (!http::is_ascii_digits(user_id)) return std::nullopt;
  return cache_dir / fmt::format("{}.png", user_id);
}

std::expected<std::filesystem::path, std::string> fetch_avatar(const std::filesystem::path& cache_dir,
                                                               std::string_view user_id, std::string_view avatar_hash) {
  // Tested apart because avatar_cdn_url returns nothing for either fault; past this line a missing
  // URL can only mean a bad user id.
  if (avatar_hash.empty()) return std::unexpected(std::string("avatar_hash is empty — cannot build CDN URL"));
  const std::optional<std::string> url = avatar_cdn_url(user_id, avatar_hash);
  const std::optional<std::filesystem::path> path = avatar_cache_path(cache_dir, user_id);
  if (!url || !path) return std::unexpected(std::string("Discord user id is not numeric"));

  // Comes before the download, so a folder that cannot be made costs no request.
  if (const auto ec = platform::create_private_folders(cache_dir))
    return std::unexpected(fmt::format("Failed to create avatar cache dir: {}", ec.message()));

  auto response = http::send({.url = *url, .max_body_bytes = kMaxAvatarBytes});
  if (!response) {
    return std::unexpected(fmt::format("Failed to fetch avatar from Discord CDN: {}", response.error().message));
  }
  if (auto written = platform::write_file_atomically(*path, response->body); !written) {
    return std::unexpected(fmt::format("Failed to write avatar to cache: {}", written.error()));
  }
  return *path;
}

}  // namespace mw::discord
