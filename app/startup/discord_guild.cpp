#include "app/startup/discord_guild.h"

#include <memory>

#include "app/core/ui_thread.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "integrations/discord/user_client.h"
#include "platform/log.h"
#include "platform/thread.h"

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
  if (!guilds->whole()) {
    // The guild left out may be the first: another would send every lookup
    // to the wrong server, so none is taken until the list reads whole.
    logf("[discord] Guild auto-detect failed: the bot's guilds were not read whole: {}",
         http::left_out_summary(guilds->left_out));
    return config;
  }
  if (guilds->rows.empty()) {
    log_line("[discord] Bot is not in any guilds");
    return config;
  }
  const discord::DiscordGuild& first = guilds->rows.front();
  logf("[discord] Auto-detected guild: {} ({})", first.name, first.id);
  config.discord_guild_id = first.id;
  // A failed save only means the guild is looked up again next time.
  (void)config.save();
  return config;
}

bool detect_discord_guild_in_background(Session& session, AppConfig config,
                                        std::function<void(const std::string&)> found) {
  if (!config.discord_bot_secret_ref || config.discord_guild_id || !session.secrets) return true;
  return spawn_detached(
      "discord-guild", [&session, generation = session.connection.generation(), secrets = session.secrets,
                        config = std::move(config), found = std::move(found)]() mutable {
        std::optional<std::string> guild = detect_discord_guild(std::move(config), *secrets).discord_guild_id;
        if (!guild) return;
        if (found) found(*guild);
        (void)post_to_ui([&session, generation, guild = std::move(*guild)]() mutable {
          adopt_discord_guild(session, generation, guild);
        });
      });
}

}  // namespace mw
