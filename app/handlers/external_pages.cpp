/*
 * Opens Shopify, GitHub and Discord pages outside the program and puts text on the clipboard.
 * Stored addresses pass a check for https and an expected host before they reach the opener, while
 * Discord links are built here from a user id that must be all digits. Failures come back as text
 * with the failed action in front.
 */
#include "app/handlers/external_pages.h"

#include <fmt/format.h>

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <QThread>

#include "app/board/shopify_links.h"
#include "integrations/http/url_encoding.h"
#include "platform/url_opener.h"
#include "platform/window_activation.h"

namespace mw {
namespace {

// The title the Discord desktop application's window carries.
constexpr std::string_view kDiscordWindowTitle = "Discord";

std::optional<std::string> discord_user_url(std::string_view prefix, std::string_view discord_user_id) {
  if (!http::is_ascii_digits(discord_user_id)) return std::nullopt;
  return fmt::format("{}/users/{}", prefix, discord_user_id);
}

// The opener's error, or the refusal of an id that makes no link.
std::expected<void, std::string> open_link(const std::optional<std::string>& url) {
  if (!url) return std::unexpected(std::string("not a Discord user id"));
  return platform::open_url(*url);
}

}  // namespace

std::optional<std::string> discord_app_user_url(std::string_view discord_user_id) {
  return discord_user_url("discord://-", discord_user_id);
}

std::optional<std::string> discord_web_user_url(std::string_view discord_user_id) {
  return discord_user_url(fmt::format("https://{}", kDiscordWebHost), discord_user_id);
}

std::expected<void, std::string> check_stored_page(std::string_view url, std::initializer_list<std::string_view> hosts,
                                                   std::string_view what) {
  const bool on_host =
      std::ranges::any_of(hosts, [&](std::string_view host) { return platform::is_https_url_on_host(url, host); });
  // One matching host is enough, but the message names only the first, so `hosts` must never be
  // empty and its first entry should be the one to show.
  if (!on_host) return std::unexpected(fmt::format("{}: not an https page of {}", what, *hosts.begin()));
  return {};
}

std::expected<void, std::string> open_stored_page(std::string_view url, std::initializer_list<std::string_view> hosts,
                                                  std::string_view what) {
  if (auto checked = check_stored_page(url, hosts, what); !checked) return checked;
  if (auto opened = platform::open_url(url); !opened)
    return std::unexpected(fmt::format("{}: {}", what, opened.error()));
  return {};
}

std::expected<void, std::string> open_shopify_url(std::string_view url) {
  return open_stored_page(url, {kShopifyAdminHost}, kShopifyUrlFailure);
}

std::expected<void, std::string> open_github_page(std::string_view url) {
  return open_stored_page(url, {kGithubWebHost}, kGithubPageFailure);
}

// Tries the desktop application's link, then the web page. The first error is dropped, so the
// caller sees only the second: an id such as "12a" fails both ways and reports "Failed to open
// Discord DM: not a Discord user id". Once the application's link opens, the result is success
// whatever comes of focusing its window.
std::expected<void, std::string> open_discord_dm(std::string_view discord_user_id) {
  if (open_link(discord_app_user_url(discord_user_id))) {
    platform::focus_window_titled(kDiscordWindowTitle);
    return {};
  }
  if (auto opened = open_link(discord_web_user_url(discord_user_id)); !opened) {
    return std::unexpected(fmt::format("Failed to open Discord DM: {}", opened.error()));
  }
  return {};
}

std::expected<void, std::string> copy_to_clipboard(std::string_view text) {
  // The cast gives null both when no application object exists and when it is a plain
  // QCoreApplication, which has no clipboard.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return std::unexpected(std::string("Failed to create clipboard: no GUI application is running"));
  if (QThread::currentThread() != app->thread()) {
    return std::unexpected(std::string("Failed to create clipboard: only the UI thread may use it"));
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return std::unexpected(std::string("Failed to create clipboard: the platform has none"));
  // The size is passed because a string_view need not end in a zero byte. The read-back is
  // compared with this converted text, not with the original bytes.
  const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  clipboard->setText(wanted);
  // The clipboard reports nothing when it refuses a text; reading it back is
  // the only way to know that it took it.
  if (clipboard->text() != wanted) {
    return std::unexpected(std::string("Failed to set clipboard text: the clipboard did not keep the text"));
  }
  return {};
}

}  // namespace mw
