#include "app/remote/discord_avatars.h"

#include <fmt/format.h>

#include <system_error>

#include "app/core/config.h"
#include "app/core/recipient_fields.h"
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

std::optional<std::filesystem::path> avatar_cache_folder() {
  const std::optional<std::filesystem::path> database = database_path();
  if (!database) return std::nullopt;
  return discord::avatar_cache_dir(*database);
}

std::expected<DiscordResolution, std::string> resolve_discord_user(const AppConfig& config, const SecretStore& secrets,
                                                                   std::string_view username, const MemberStore& member,
                                                                   const std::optional<github::GhCliClient>& known_gh) {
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
  const DerivedValue member_values[] = {{kDiscordUserIdField, user.id}, {kAvatarHashField, user.avatar}};
  auto stored = member.store(member_values);
  if (!stored) return std::unexpected(std::move(stored.error()));
  if (!*stored) return kSuperseded;
  if (!user.avatar) return DiscordResolution{};

  const std::optional<std::filesystem::path> folder = avatar_cache_folder();
  if (!folder) return std::unexpected(std::string("Avatar fetch failed: cannot determine the avatar cache folder"));
  // The cache file is the user's own, whoever's name is saved now.
  if (!member.still_saved()) return kSuperseded;
  auto cached = discord::fetch_avatar(*folder, user.id, *user.avatar);
  if (!cached) return std::unexpected(fmt::format("Avatar fetch failed: {}", cached.error()));
  if (!member.still_saved()) return kSuperseded;

  if (auto uploaded = write_avatar_sha(user.id, *cached, member, known_gh); !uploaded) {
    logf("Avatar branch upload failed (non-fatal): {}", uploaded.error());
  }
  return DiscordResolution{.avatar = std::move(*cached)};
}

std::expected<void, std::string> write_avatar_sha(std::string_view discord_user_id,
                                                  const std::filesystem::path& cached_path, const MemberStore& member,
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
  const DerivedValue file[] = {{kAvatarGhShaField, std::move(*sha)}};
  if (auto stored = member.store(file); !stored) return std::unexpected(std::move(stored.error()));
  return {};
}

void sync_avatars_from_branch(SqliteRepository& repository, const NameUnchanged& name_unchanged) {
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
    // The download waited on gh: the hash is recorded only for the member the
    // recipient's saved name still stands for.
    const auto committed = repository.in_one_transaction([&] {
      auto stored = repository.get_recipient(recipient_id);
      if (!stored || !*stored || (*stored)->discord_user_id != user_id) return;
      if (!name_unchanged(repository, recipient_id)) return;
      if (auto recorded = repository.set_recipient_avatar_gh_sha(recipient_id, (*avatar)->sha); !recorded)
        logf("Failed to record the avatar file of {}: {}", user_id, debug_form(recorded.error()));
    });
    if (!committed) logf("Failed to record the avatar file of {}: {}", user_id, debug_form(committed.error()));
  }
}

}  // namespace mw
