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
#include <functional>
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

// Whether what a resolution learnt may still be stored: asked inside the
// transaction that stores it (and again before each project write), so a
// save of the user name lands before it and is seen, or after it. The
// caller's guard: the username it searched is still the saved one.
using StillSaved = std::function<bool(SqliteRepository&)>;

// How a resolution ended: the cached avatar file, none when the user has no
// avatar of their own, or `superseded` when the user name was saved again
// while Discord was asked: what was found belongs to the older name, so it is
// stored nowhere from then on, and the newer save's own resolution stores its
// user.
struct DiscordResolution {
  std::optional<std::filesystem::path> avatar;
  bool superseded = false;
  bool operator==(const DiscordResolution&) const = default;
};

// Finds `username` among the configured guild's members, stores the user's
// id and avatar hash (database first, then the project item, whose writes
// are only logged when they fail), downloads the avatar into the cache and
// copies it to the branch. Every store and project write follows a wait on
// Discord or gh, so each is made only while `still_saved` holds. The outcome,
// or the message of the first step that failed (what was stored before it
// stays stored). The bot token is read from `secrets`; gh is `known_gh`, the
// session's, when the caller has it (else looked for).
std::expected<DiscordResolution, std::string> resolve_discord_user(
    SqliteRepository& repository, const AppConfig& config, const SecretStore& secrets, std::string_view recipient_id,
    std::string_view username, const StillSaved& still_saved,
    const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Stores the cached avatar as the user's file on the branch (creating the
// branch when missing, replacing an earlier file) and records the new file's
// hash as the recipient's `avatar_gh_sha`, locally and on the project item,
// while `still_saved` holds once the upload has answered.
std::expected<void, std::string> write_avatar_sha(SqliteRepository& repository, const AppConfig& config,
                                                  std::string_view discord_user_id,
                                                  const std::filesystem::path& cached_path,
                                                  std::string_view recipient_id, const StillSaved& still_saved,
                                                  const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Body of start-up's one-shot avatar thread: fills the cache with each
// recipient's avatar from the branch where the cache has none yet, and
// records the file's hash. Asks only gh (never Discord), never replaces a
// cached file, logs its failures and goes on.
void sync_avatars_from_branch(SqliteRepository& repository);

}  // namespace mw
