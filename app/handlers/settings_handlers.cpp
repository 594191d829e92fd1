#include "app/handlers/settings_handlers.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>

#include "app/core/ui_thread.h"
#include "app/handlers/discord_token_handlers.h"
#include "app/handlers/token_delete.h"
#include "app/remote/project_url.h"
#include "app/window/main_window.h"
#include "integrations/http/endpoints.h"
#include "integrations/shopify/token_check.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {
namespace {

constexpr std::chrono::milliseconds kSavedToastTime{3000};

void reset_token_entry(MainWindow& window) {
  window.set_shopify_token_changing(false);
  window.set_shopify_token_input("");
}

// Makes a live client on `config` the session's client in place of the one
// syncing now, which stops. A client that cannot open the database ends the
// program, as it would at start-up.
void reconnect(Session& session, const AppConfig& config) {
  if (auto connected = connect_live_client(session, config); !connected) {
    logf("[settings] {}", connected.error());
    flush_log();
    std::_Exit(1);
  }
}

// What the remote checks of one save found: the project's node id, or the
// message for the dialog's status line.
using RemoteCheck = std::expected<std::string, std::string>;

// On the "settings-save" worker: the checks that ask GitHub (the project's
// address through gh) and the store (the typed token, when it is to be
// stored). They stop at the first problem.
RemoteCheck check_remotely(const std::string& url, const std::string& slug, const std::optional<std::string>& token) {
  auto node_id = parse_project_url(url);
  if (!node_id) return node_id;
  if (token) {
    if (auto checked = shopify::check_shopify_token(slug, *token); !checked)
      return std::unexpected(std::move(checked.error()));
  }
  return node_id;
}

// Which save may still land: a later save, a Cancel or a new opening of the
// dialog makes the answers of an earlier one change nothing. UI thread only.
struct SaveAttempts {
  std::uint64_t current = 0;
};

// The Discord token's reference: the file's, else the keyring's entry when a
// token was saved there before the file existed.
std::optional<std::string> discord_token_reference(const std::optional<AppConfig>& loaded, const SecretStore& secrets) {
  if (loaded && loaded->discord_bot_secret_ref) return loaded->discord_bot_secret_ref;
  if (secrets.get_secret(kDiscordTokenReference)) return std::string(kDiscordTokenReference);
  return std::nullopt;
}

// The save once its remote checks have answered, on the UI thread: store the
// typed token, write config.toml and reconnect.
void finish_save(Session& session, MainWindow& w, const std::string& slug, const std::string& url,
                 const std::optional<std::string>& token, RemoteCheck checked) {
  w.set_settings_saving(false);
  if (!checked) {
    w.set_settings_status(checked.error());
    return;
  }
  if (token) {
    if (auto stored = session.secrets->set_secret(kShopifyTokenReference, *token); !stored) {
      w.set_settings_status("Failed to save token: " + stored.error().message);
      return;
    }
    // The token is in the keyring now; the window keeps no copy of it.
    w.set_shopify_token_input("");
  }

  const std::optional<AppConfig> loaded = AppConfig::load();
  const AppConfig config{.shopify_store_slug = slug,
                         .shopify_secret_ref = std::string(kShopifyTokenReference),
                         .github_project_node_id = std::move(*checked),
                         .github_project_url = url,
                         .discord_bot_secret_ref = discord_token_reference(loaded, *session.secrets),
                         .discord_guild_id = loaded ? loaded->discord_guild_id : std::nullopt};
  if (auto saved = config.save(); !saved) {
    w.set_settings_status("Failed to save config: " + saved.error());
    return;
  }
  w.set_settings_modal_open(false);
  w.set_connection_status(1);
  reconnect(session, config);
  load_purpose_options(session);
  w.set_toast_is_warning(false);
  w.set_toast_message("Settings saved. Connecting...");
  w.set_toast_visible(true);
  w.set_toast_has_undo(false);
  QTimer::singleShot(kSavedToastTime, &w, [window = session.window] {
    if (MainWindow* shown = window.upgrade()) shown->set_toast_visible(false);
  });
}

}  // namespace

std::function<void()> make_settings_clicked(WeakWindow window, std::shared_ptr<const SecretStore> secrets) {
  return [window = std::move(window), secrets = std::move(secrets)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    if (const std::optional<AppConfig> config = AppConfig::load()) {
      w->set_settings_store_slug(config->shopify_store_slug);
      w->set_settings_project_url(config->github_project_url.value_or(config->github_project_node_id));
    }
    w->set_shopify_token_configured(secrets->get_secret(kShopifyTokenReference).has_value());
    reset_token_entry(*w);
    w->set_settings_saving(false);
    w->set_settings_status("");
    w->set_settings_modal_open(true);
  };
}

std::function<void()> make_settings_cancel_clicked(WeakWindow window) {
  return [window = std::move(window)] {
    MainWindow* w = window.upgrade();
    if (!w) return;
    reset_token_entry(*w);
    w->set_settings_saving(false);
    w->set_settings_modal_open(false);
  };
}

std::function<void()> make_settings_save_clicked(Session& session) {
  auto attempts = std::make_shared<SaveAttempts>();
  return [&session, attempts] {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    // The checks of an earlier save are still out: one save at a time.
    if (w->get_settings_saving()) return;
    const std::string slug = w->get_settings_store_slug();
    const std::string url = w->get_settings_project_url();
    if (slug.empty() || url.empty()) {
      w->set_settings_status("All fields are required");
      return;
    }
    // The slug becomes a host name; the sync would refuse it later, silently.
    if (auto host = http::store_admin_base_url(slug); !host) {
      w->set_settings_status(host.error());
      return;
    }
    const std::string typed = w->get_shopify_token_input();
    const bool replace_token =
        !typed.empty() && (!w->get_shopify_token_configured() || w->get_shopify_token_changing());
    const std::optional<std::string> token = replace_token ? std::optional(typed) : std::nullopt;

    // gh and the store may take up to their deadlines: the window stays
    // responsive meanwhile and shows the save as under way.
    const std::uint64_t attempt = ++attempts->current;
    w->set_settings_saving(true);
    const std::weak_ptr<SaveAttempts> still_wanted = attempts;
    const auto land = [&session, still_wanted, attempt, slug, url, token](RemoteCheck checked) {
      const std::shared_ptr<SaveAttempts> attempts = still_wanted.lock();
      MainWindow* shown = session.window.upgrade();
      // Cancelled, reopened or the handler gone: the answer changes nothing.
      if (!attempts || attempts->current != attempt || !shown || !shown->get_settings_saving()) return;
      finish_save(session, *shown, slug, url, token, std::move(checked));
    };
    const bool spawned = spawn_detached("settings-save", [land, slug, url, token] {
      RemoteCheck checked = check_remotely(url, slug, token);
      (void)post_to_ui([land, checked = std::move(checked)]() mutable { land(std::move(checked)); });
    });
    if (!spawned) land(check_remotely(url, slug, token));
  };
}

std::function<void()> make_shopify_token_clear(Session& session) {
  return [&session] {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    if (!delete_token(session.window, *session.secrets, kShopifyTokenReference, "Shopify")) return;
    w->set_shopify_token_configured(false);
    reset_token_entry(*w);
    const std::optional<AppConfig> config = AppConfig::load();
    if (!config) return;
    // The running sync must not go on with the forgotten token.
    w->set_connection_status(1);
    reconnect(session, *config);
  };
}

}  // namespace mw
