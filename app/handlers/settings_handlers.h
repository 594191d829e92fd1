#pragma once
// The settings dialog's handlers: open it filled from config.toml and the
// keyring, cancel, save (validate, verify and store the Shopify token, write
// config.toml, reconnect), and forget the Shopify token (reconnect).
// Reconnecting replaces the session's client, so every handler uses the new
// one from then on. UI thread only. The save's remote checks (the project's
// address through gh, the typed token against the store) run on a worker
// while the dialog shows the save under way; a second Save meanwhile is
// ignored, and after a Cancel their answer changes nothing. The keyring, the
// file and the new live client's start run on the UI thread when they land.

#include <functional>
#include <memory>

#include "app/session/session.h"
#include "app/window/weak_window.h"
#include "service/security/secret_store.h"

namespace mw {

inline constexpr std::string_view kShopifyTokenReference = "wincred:shopify/token";

std::function<void()> make_settings_clicked(WeakWindow window, std::shared_ptr<const SecretStore> secrets);
std::function<void()> make_settings_cancel_clicked(WeakWindow window);
std::function<void()> make_settings_save_clicked(Session& session);
std::function<void()> make_shopify_token_clear(Session& session);

}  // namespace mw
