#pragma once
// A recipient's Discord account: the user name found among the guild's
// members, its id and avatar hash stored through the caller's MemberStore
// (which queues their project edits), the avatar picture in the local cache
// and on the "recipient-avatars" branch, from which other installations fill
// their caches. Every function
// blocks on the network or gh and runs on a one-shot worker thread: the
// sidebar's Discord save worker, or the avatar sync thread of start-up. They
// report by result or log line and never touch the window.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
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

// What a resolution learnt: a recipient text field derived from the user name
// (kDiscordUserIdField, kAvatarHashField, kAvatarGhShaField) and its value;
// none clears it.
struct DerivedValue {
  std::string_view field;
  std::optional<std::string> value;
};

// Where a resolution keeps what it learnt, given by its caller (the actions
// layer, which owns the guard and the queue). `store` stores the values
// together, only while the user name searched is still the saved one (asked
// inside the transaction that stores them, so a save of the name lands before
// it, and is seen, or after it), and has each reach the project as the store
// holds it when it is sent, never as the resolution found it: a newer save's
// values, stored later, are what the project ends with. True when stored;
// false, with nothing stored, when the name was saved again; or the message
// of the store that failed. `still_saved` is asked before each wait, so a
// superseded resolution asks Discord and gh nothing more.
struct MemberStore {
  std::function<bool()> still_saved;
  std::function<std::expected<bool, std::string>(std::span<const DerivedValue>)> store;
};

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
// id and avatar hash through `member` (a member without an avatar of their
// own clears the stored hash and leaves the project's), downloads the avatar
// into the cache and copies it to the branch. The outcome, or the message of
// the first step that failed (what was stored before it stays stored). The
// bot token is read from `secrets`; gh is `known_gh`, the session's, when the
// caller has it (else looked for).
std::expected<DiscordResolution, std::string> resolve_discord_user(
    const AppConfig& config, const SecretStore& secrets, std::string_view username, const MemberStore& member,
    const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Stores the cached avatar as the user's file on the branch (creating the
// branch when missing, replacing an earlier file) and records the new file's
// hash as the recipient's `avatar_gh_sha` through `member` once the upload
// has answered.
std::expected<void, std::string> write_avatar_sha(std::string_view discord_user_id,
                                                  const std::filesystem::path& cached_path, const MemberStore& member,
                                                  const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// The avatar fill's guard, taken before it reads the recipients: asked inside
// the transaction that records a downloaded file's hash, true while the
// recipient's user name was not saved since (the hash belongs to the member
// that name found).
using NameUnchanged = std::function<bool(SqliteRepository&, std::string_view recipient_id)>;

// Body of start-up's one-shot avatar thread: fills the cache with each
// recipient's avatar from the branch where the cache has none yet, and
// records the file's hash while `name_unchanged` holds and the recipient
// still has the user id the file was downloaded for. Asks only gh (never
// Discord), never replaces a cached file, logs its failures and goes on.
void sync_avatars_from_branch(SqliteRepository& repository, const NameUnchanged& name_unchanged);

}  // namespace mw
