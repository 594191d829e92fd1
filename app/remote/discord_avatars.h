#pragma once
// A recipient's Discord account: the user name found among the guild's
// members, its id and avatar hash stored locally and on the project item,
// the avatar picture in the local cache and on the "recipient-avatars"
// branch, from which other installations fill their caches. Every function
// blocks on the network or gh and runs on a one-shot worker thread: the
// sidebar's Discord save worker, or the avatar sync thread of start-up. They
// report by result or log line and never touch the window.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/gh_cli_client.h"

namespace mw {

class SqliteRepository;
class SecretStore;
struct AppConfig;

// The "avatars" folder beside the database; none when the application-data
// folder cannot be named.
std::optional<std::filesystem::path> avatar_cache_folder();

// Finds `username` among the configured guild's members, stores the user's
// id and avatar hash (database first, then the project item, whose writes
// are only logged when they fail), downloads the avatar into the cache and
// copies it to the branch. The cached file's path; none when the user has no
// avatar of their own; or the message of the first step that failed (what
// was stored before it stays stored). The bot token is read from `secrets`;
// gh is `known_gh`, the session's, when the caller has it (else looked for).
std::expected<std::optional<std::filesystem::path>, std::string> resolve_discord_user(
    SqliteRepository& repository, const AppConfig& config, const SecretStore& secrets, std::string_view recipient_id,
    std::string_view username, const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Stores the cached avatar as the user's file on the branch (creating the
// branch when missing, replacing an earlier file) and records the new file's
// hash as the recipient's `avatar_gh_sha`, locally and on the project item.
std::expected<void, std::string> write_avatar_sha(SqliteRepository& repository, const AppConfig& config,
                                                  std::string_view discord_user_id,
                                                  const std::filesystem::path& cached_path,
                                                  std::string_view recipient_id,
                                                  const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Body of start-up's one-shot avatar thread: fills the cache with each
// recipient's avatar from the branch where the cache has none yet, and
// records the file's hash. Asks only gh (never Discord), never replaces a
// cached file, logs its failures and goes on.
void sync_avatars_from_branch(SqliteRepository& repository);

}  // namespace mw
