#include "app/startup/discord_guild.h"

#include "integrations/discord/user_client.h"
#include "platform/log.h"

namespace mw {

AppConfig detect_discord_guild(AppConfig config, const SecretStore& secrets) {
  if (!config.discord_bot_secret_ref || config.discord_guild_id) return config;
  const auto token = secrets.get_secret(*config.discord_bot_secret_ref);
  if (!token) return config;
  const auto guilds = discord::list_bot_guilds(*token);
  if (!guilds) {
    logf("[discord] Guild auto-detect failed: {}", guilds.error());
    return config;
  }
  if (guilds->empty()) {
    log_line("[discord] Bot is not in any guilds");
    return config;
  }
  const discord::DiscordGuild& first = guilds->front();
  logf("[discord] Auto-detected guild: {} ({})", first.name, first.id);
  config.discord_guild_id = first.id;
  // A failed save only means the guild is looked up again next time.
  (void)config.save();
  return config;
}

}  // namespace mw
