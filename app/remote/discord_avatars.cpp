#include "app/remote/discord_avatars.h"

#include <fmt/format.h>

#include <system_error>

#include "app/core/config.h"
#include "app/remote/recipient_writes.h"
#include "integrations/discord/avatar_fetcher.h"
#include "integrations/discord/user_client.h"
#include "integrations/github/branch_files.h"
#include "integrations/http/url_encoding.h"
#include "platform/log.h"
#include "platform/temp_file.h"
#include "service/db/database_path.h"
#include "service/db/repository.h"
#include "service/security/secret_store.h"

namespace mw {
namespace {

// The project item only mirrors what the database holds, so a failed write
// there is logged and the operation goes on.
void write_back_non_fatal(SqliteRepository& repository, const AppConfig& config, std::string_view recipient_id,
                          std::string_view field, std::string_view value,
                          const std::optional<github::GhCliClient>& known_gh) {
  if (auto written = write_recipient_project_field(repository, config, recipient_id, field, value, known_gh);
      !written) {
    logf("[discord] GH write-back {} failed (non-fatal): {}", field, written.error().message());
  }
}

}  // namespace

std::optional<std::filesystem::path> avatar_cache_folder() {
  const std::optional<std::filesystem::path> database = database_path();
  if (!database) return std::nullopt;
  return discord::avatar_cache_dir(*database);
}

std::expected<DiscordResolution, std::string> resolve_discord_user(
    SqliteRepository& repository, const AppConfig& config, const SecretStore& secrets, std::string_view recipient_id,
    std::string_view username, const StillSaved& still_saved, const std::optional<github::GhCliClient>& known_gh) {
  if (!config.discord_bot_secret_ref) return std::unexpected(std::string("No Discord bot token configured"));
  auto token = secrets.get_secret(*config.discord_bot_secret_ref);
  if (!token) return std::unexpected(fmt::format("Keyring read error: {}", debug_form(token.error())));
  if (!config.discord_guild_id) return std::unexpected(std::string("No Discord guild ID configured"));

  auto found = discord::DiscordUserClient(std::move(*token)).search_member(*config.discord_guild_id, username);
  if (!found) return std::unexpected(fmt::format("Guild search failed: {}", found.error()));
  if (!*found) return std::unexpected(fmt::format("Discord user '{}' not found in guild", username));
  const discord::DiscordUser& user = **found;
  const DiscordResolution kSuperseded{.superseded = true};

  // The search may have taken long: the id and hash are stored together, and
  // only for the name still saved.
  std::optional<std::string> failed;
  bool superseded = false;
  const auto committed = repository.in_one_transaction([&] {
    if (!still_saved(repository)) {
      superseded = true;
      return;
    }
    if (auto stored = repository.set_recipient_discord_user_id(recipient_id, user.id); !stored) {
      failed = fmt::format("SQLite update discord_user_id: {}", debug_form(stored.error()));
      return;
    }
    if (auto stored = repository.set_recipient_avatar_hash(recipient_id, user.avatar); !stored)
      failed = fmt::format("SQLite update avatar_hash: {}", debug_form(stored.error()));
  });
  if (!committed)
    return std::unexpected(fmt::format("SQLite update discord_user_id: {}", debug_form(committed.error())));
  if (failed) return std::unexpected(std::move(*failed));
  if (superseded) return kSuperseded;
  // Each project write waits on gh, and so does the one before it.
  if (!still_saved(repository)) return kSuperseded;
  write_back_non_fatal(repository, config, recipient_id, kDiscordUserIdField, user.id, known_gh);
  // Without an avatar of their own the project keeps whatever hash it had.
  if (!user.avatar) return DiscordResolution{};
  if (!still_saved(repository)) return kSuperseded;
  write_back_non_fatal(repository, config, recipient_id, kAvatarHashField, *user.avatar, known_gh);

  const std::optional<std::filesystem::path> folder = avatar_cache_folder();
  if (!folder) return std::unexpected(std::string("Avatar fetch failed: cannot determine the avatar cache folder"));
  // The cache file is the user's own, whoever's name is saved now.
  auto cached = discord::fetch_avatar(*folder, user.id, *user.avatar);
  if (!cached) return std::unexpected(fmt::format("Avatar fetch failed: {}", cached.error()));
  if (!still_saved(repository)) return kSuperseded;

  if (auto uploaded = write_avatar_sha(repository, config, user.id, *cached, recipient_id, still_saved, known_gh);
      !uploaded) {
    logf("Avatar branch upload failed (non-fatal): {}", uploaded.error());
  }
  return DiscordResolution{.avatar = std::move(*cached)};
}

std::expected<void, std::string> write_avatar_sha(SqliteRepository& repository, const AppConfig& config,
                                                  std::string_view discord_user_id,
                                                  const std::filesystem::path& cached_path,
                                                  std::string_view recipient_id, const StillSaved& still_saved,
                                                  const std::optional<github::GhCliClient>& known_gh) {
  // Discord's ids are all digits; only such an id names a file on the branch.
  if (!http::is_ascii_digits(discord_user_id)) return std::unexpected(std::string("Discord user id is not numeric"));
  auto branch = known_gh ? std::expected<github::AvatarBranchClient, std::string>(known_gh->gh_path())
                         : github::AvatarBranchClient::create();
  if (!branch) return std::unexpected(std::move(branch.error()));
  if (auto ensured = branch->ensure_branch(); !ensured) return std::unexpected(std::move(ensured.error()));
  auto bytes = platform::read_file(cached_path);
  if (!bytes) return std::unexpected(fmt::format("Read cached avatar: {}", bytes.error()));
  auto current = branch->get_avatar_sha(discord_user_id);
  if (!current) return std::unexpected(std::move(current.error()));
  auto sha = branch->upload_avatar(discord_user_id, *bytes, *current);
  if (!sha) return std::unexpected(std::move(sha.error()));

  // The branch file is the user's; the recipient records it only while the
  // name it was found by is still the saved one.
  bool recorded = false;
  std::optional<std::string> failed;
  const auto committed = repository.in_one_transaction([&] {
    if (!still_saved(repository)) return;
    if (auto stored = repository.set_recipient_avatar_gh_sha(recipient_id, *sha); !stored) {
      failed = fmt::format("SQLite update avatar_gh_sha: {}", debug_form(stored.error()));
      return;
    }
    recorded = true;
  });
  if (!committed) return std::unexpected(fmt::format("SQLite update avatar_gh_sha: {}", debug_form(committed.error())));
  if (failed) return std::unexpected(std::move(*failed));
  if (recorded && still_saved(repository))
    write_back_non_fatal(repository, config, recipient_id, kAvatarGhShaField, *sha, known_gh);
  return {};
}

void sync_avatars_from_branch(SqliteRepository& repository) {
  auto branch = github::AvatarBranchClient::create();
  if (!branch) {
    logf("Cannot sync avatars from branch (gh CLI not found): {}", branch.error());
    return;
  }
  // Only the ids: the whole rows of 10,000 recipients would cost several
  // MiB at the moment the first board is being made.
  auto recipients = repository.recipient_discord_ids();
  if (!recipients) {
    logf("Cannot list recipients for avatar sync: {}", debug_form(recipients.error()));
    return;
  }
  const std::optional<std::filesystem::path> folder = avatar_cache_folder();
  if (!folder) return;

  for (const auto& [recipient_id, user_id] : *recipients) {
    // Only an all-digit id names a cache file (and so a branch file).
    const std::optional<std::filesystem::path> path = discord::avatar_cache_path(*folder, user_id);
    std::error_code ec;
    if (!path || std::filesystem::exists(*path, ec)) continue;

    auto avatar = branch->download_avatar(user_id);
    if (!avatar) {
      logf("Branch avatar download failed for {}: {}", user_id, avatar.error());
      continue;
    }
    if (!*avatar) continue;
    if (auto written = platform::write_file_atomically(*path, (*avatar)->bytes); !written) {
      logf("Failed to write avatar cache for {}: {}", user_id, written.error());
      continue;
    }
    (void)repository.set_recipient_avatar_gh_sha(recipient_id, (*avatar)->sha);
  }
}

}  // namespace mw
