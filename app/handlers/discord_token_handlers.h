#pragma once
// The settings dialog's Discord bot token: storing it (recording its
// reference in config.toml and, when no guild is set, taking the bot's first
// guild) and forgetting it. UI thread only; both block on the keyring, the
// settings file and, when saving, one Discord request.

#include <functional>
#include <memory>

#include "app/window/weak_window.h"
#include "service/security/secret_store.h"

namespace mw {

inline constexpr std::string_view kDiscordTokenReference = "wincred:discord/bot-token";

// `discord-token-save`: stores the typed token; a store failure shows a
// warning toast that stays until something hides it.
std::function<void()> make_discord_token_save(WeakWindow window, std::shared_ptr<const SecretStore> secrets);
// `discord-token-clear`: deletes the token and its reference, keeping the guild.
std::function<void()> make_discord_token_clear(WeakWindow window, std::shared_ptr<const SecretStore> secrets);

}  // namespace mw
