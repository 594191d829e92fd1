/*
 * Stores or deletes the Discord bot token, then brings the settings dialog and the config file
 * into line. The secret store goes first in both handlers: when it fails, the handler returns
 * before the configured flag or the file changes. The file receives only the token's reference,
 * never the token.
 */
#include "app/handlers/discord_token_handlers.h"

#include "app/core/config.h"
#include "app/handlers/token_delete.h"
#include "app/window/main_window.h"
#include "integrations/discord/user_client.h"
#include "platform/log.h"

namespace mw {
namespace {

// The guild of a newly stored token, logged as the settings dialog words it.
std::optional<std::string> detect_guild(const std::string& token) {
  const auto guilds = discord::list_bot_guilds(token);
  if (!guilds) {
    logf("[discord] Failed to auto-detect guild: {}", guilds.error());
    return std::nullopt;
  }
  if (!guilds->whole()) {
    // The guild left out may be the first, so none is taken from this list.
    logf("[discord] Failed to auto-detect guild: the bot's guilds were not read whole: {}",
         http::left_out_summary(guilds->left_out));
    return std::nullopt;
  }
  if (guilds->rows.empty()) {
    log_line("[discord] Bot is not in any guilds — guild_id not set");
    return std::nullopt;
  }
  // The list is not empty here, so `front()` is valid; with several guilds the first in Discord's
  // order is taken and the log says how many there were.
  const discord::DiscordGuild& first = guilds->rows.front();
  if (guilds->rows.size() == 1)
    logf("[discord] Auto-detected guild: {} ({})", first.name, first.id);
  else
    logf("[discord] Bot is in {} guilds, using first: {} ({})", guilds->rows.size(), first.name, first.id);
  return first.id;
}

}  // namespace

std::function<void()> make_discord_token_save(WeakWindow window, std::shared_ptr<const SecretStore> secrets) {
  return [window = std::move(window), secrets = std::move(secrets)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    const std::string token = w->get_discord_token_input();
    if (token.empty()) return;
    if (auto stored = secrets->set_secret(kDiscordTokenReference, token); !stored) {
      w->set_toast_message("Failed to store Discord token: " + stored.error().message);
      w->set_toast_visible(true);
      w->set_toast_is_warning(true);
      return;
    }
    w->set_discord_token_configured(true);
    // Emptied only after the store succeeded, so a failed save leaves the typed token in place for
    // another try.
    w->set_discord_token_input("");
    std::optional<AppConfig> config = AppConfig::load();
    if (!config) return;
    config->discord_bot_secret_ref = std::string(kDiscordTokenReference);
    // Discord is asked only when no guild is set, so a new token keeps a guild already chosen. A
    // failed detection leaves the guild unset, yet the token's reference is still saved below.
    if (!config->discord_guild_id) config->discord_guild_id = detect_guild(token);
    if (auto saved = config->save(); !saved) logf("Failed to save config after Discord token store: {}", saved.error());
  };
}

std::function<void()> make_discord_token_clear(WeakWindow window, std::shared_ptr<const SecretStore> secrets) {
  return [window = std::move(window), secrets = std::move(secrets)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    if (!delete_token(window, *secrets, kDiscordTokenReference, "Discord")) return;
    w->set_discord_token_configured(false);
    std::optional<AppConfig> config = AppConfig::load();
    if (!config) return;
    // Only the reference goes. As the guild stays in the file, saving another token later skips
    // the detection.
    config->discord_bot_secret_ref.reset();
    if (auto saved = config->save(); !saved) logf("Failed to save config after Discord token clear: {}", saved.error());
  };
}

}  // namespace mw
