#pragma once
// Finding the Discord guild once the bot token is set: the first guild the
// bot belongs to becomes the configuration's guild. Runs at start-up on the
// loaded configuration, before the window is shown.

#include "app/core/config.h"
#include "service/security/secret_store.h"

namespace mw {

// The configuration, with `discord_guild_id` filled in (and config.toml
// saved) when it names a bot token but no guild and the bot is in a guild.
// A token that cannot be read changes nothing, silently; a failed guild list
// or a bot without guilds is logged.
AppConfig detect_discord_guild(AppConfig config, const SecretStore& secrets);

}  // namespace mw
