#pragma once
// The recipients' Discord avatars: their address on the Discord CDN and the
// local cache, one "<user id>.png" per user in the "avatars" folder beside the
// database. Only all-digit user ids (Discord's own form) ever become a file
// name or a URL path.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mw::discord {

// "<cdn>/avatars/<user id>/<hash>.png?size=256"; none when the hash is empty
// or the user id is not all digits.
std::optional<std::string> avatar_cdn_url(std::string_view user_id, std::string_view avatar_hash);

// The "avatars" folder beside the database file `database_file`.
std::filesystem::path avatar_cache_dir(const std::filesystem::path& database_file);

// "<cache_dir>/<user id>.png" (the file need not exist); none when the user
// id is not all digits. Touches no disk.
std::optional<std::filesystem::path> avatar_cache_path(const std::filesystem::path& cache_dir,
                                                       std::string_view user_id);

// Downloads the avatar and writes it whole into the cache, replacing any file
// there; the file's path or a message text. Blocks the calling (worker)
// thread.
std::expected<std::filesystem::path, std::string> fetch_avatar(const std::filesystem::path& cache_dir,
                                                               std::string_view user_id, std::string_view avatar_hash);

}  // namespace mw::discord
