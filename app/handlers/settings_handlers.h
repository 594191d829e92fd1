#pragma once
// The settings dialog's handlers: open it filled from config.toml and the
// keyring, cancel, save (validate, verify and store the Shopify token, write
// config.toml, reconnect), and forget the Shopify token (reconnect). UI
// thread only; the save blocks on gh, one Shopify request, the keyring and
// the new live client's start.

#include <functional>
#include <memory>

#include "app/live_client.h"
#include "app/sync_results.h"
#include "app/window/weak_window.h"
#include "service/security/secret_store.h"

namespace mw {

inline constexpr std::string_view kShopifyTokenReference = "wincred:shopify/token";

// What reconnecting needs: the keyring, the client that syncs now (a new one
// replaces and stops it, so one sync runs at a time), the repository cell the
// `sync-cards-updated` handler reads, and the rows a sync leaves for it.
struct SettingsCells {
  WeakWindow window;
  std::shared_ptr<const SecretStore> secrets;
  std::shared_ptr<std::shared_ptr<LiveClient>> syncing_client;
  std::shared_ptr<std::shared_ptr<SqliteRepository>> current_database;
  std::shared_ptr<FreshBoardRows> fresh_rows;
};

std::function<void()> make_settings_clicked(WeakWindow window, std::shared_ptr<const SecretStore> secrets);
std::function<void()> make_settings_cancel_clicked(WeakWindow window);
std::function<void()> make_settings_save_clicked(SettingsCells cells);
std::function<void()> make_shopify_token_clear(SettingsCells cells);

}  // namespace mw
