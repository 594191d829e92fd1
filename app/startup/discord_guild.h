#pragma once
// Finding the Discord guild once the bot token is set: the first guild the
// bot belongs to becomes the configuration's guild. Runs at start-up on the
// loaded configuration, on a worker: Discord may be slow to answer, and the
// window does not wait for it.

#include <functional>
#include <string>

#include "app/core/config.h"
#include "service/security/secret_store.h"

namespace mw {

// The configuration, with `discord_guild_id` filled in (and config.toml
// saved) when it names a bot token but no guild and the bot is in a guild.
// A token that cannot be read changes nothing, silently; a failed guild list
// or a bot without guilds is logged.
AppConfig detect_discord_guild(AppConfig config, const SecretStore& secrets);

struct Session;

// Runs `detect_discord_guild` on the "discord-guild" worker with the
// session's secret store. A guild it finds is handed to `found` on the
// worker once config.toml holds it, and lands on the UI thread in the
// session's settings and the workers' copy of them, while the client that
// start-up made is still the session's. The session lives for the rest of
// the process. False when the worker could not start.
bool detect_discord_guild_in_background(Session& session, AppConfig config,
                                        std::function<void(const std::string&)> found = {});

}  // namespace mw
