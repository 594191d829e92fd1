#pragma once
// Leaving the program for outside pages: Discord's direct-message view (the
// desktop application, else the web page) and the store's admin pages, and
// putting texts on the clipboard. Called by window handlers on the UI thread;
// each answers nothing or the message the handler shows as a warning toast.

#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

inline constexpr std::string_view kDiscordWebHost = "discord.com";
// The host of the repository's issue pages and of the people's profiles.
inline constexpr std::string_view kGithubWebHost = "github.com";

// "discord://-/users/<id>" and "https://discord.com/users/<id>". Discord user
// ids are digits; any other text gives no link, so stored text can never add
// a segment, a query or a fragment.
std::optional<std::string> discord_app_user_url(std::string_view discord_user_id);
std::optional<std::string> discord_web_user_url(std::string_view discord_user_id);

// The refusal "{what}: not an https page of {host}" (the first host) unless
// `url` is https on one of `hosts`.
std::expected<void, std::string> check_stored_page(std::string_view url, std::initializer_list<std::string_view> hosts,
                                                   std::string_view what);
// Opens a page whose address was read from stored data when it is https on
// one of `hosts`: "{what}: not an https page of {host}" when it is not, else
// "{what}: {}" with the opener's error. Waits until the handler took it.
std::expected<void, std::string> open_stored_page(std::string_view url, std::initializer_list<std::string_view> hosts,
                                                  std::string_view what);

// A page of the store's admin, as `open_stored_page` on the Shopify admin
// host, worded "Failed to open Shopify URL: {}".
inline constexpr std::string_view kShopifyUrlFailure = "Failed to open Shopify URL";
std::expected<void, std::string> open_shopify_url(std::string_view url);
// An issue or profile page, as `open_stored_page` on the GitHub web host,
// worded "Failed to open GitHub page: {}".
inline constexpr std::string_view kGithubPageFailure = "Failed to open GitHub page";
std::expected<void, std::string> open_github_page(std::string_view url);

// Opens the user in the Discord application and asks for its window to come
// to the front; when the application link cannot be handed over, opens the
// web page instead. "Failed to open Discord DM: {}" with the web page's error.
std::expected<void, std::string> open_discord_dm(std::string_view discord_user_id);

// Sets the clipboard's plain text. Needs the running Qt application and the UI
// thread: "Failed to create clipboard: {}" without them, "Failed to set
// clipboard text: {}" when the clipboard does not take the text.
std::expected<void, std::string> copy_to_clipboard(std::string_view text);

}  // namespace mw
