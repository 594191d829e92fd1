#pragma once
// Leaving the program for outside pages: Discord's direct-message view (the
// desktop application, else the web page) and the store's admin pages, and
// putting texts on the clipboard. Called by window handlers on the UI thread;
// each answers nothing or the message the handler shows as a warning toast.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

inline constexpr std::string_view kDiscordWebHost = "discord.com";

// "discord://-/users/<id>" and "https://discord.com/users/<id>". Discord user
// ids are digits; any other text gives no link, so stored text can never add
// a segment, a query or a fragment.
std::optional<std::string> discord_app_user_url(std::string_view discord_user_id);
std::optional<std::string> discord_web_user_url(std::string_view discord_user_id);

// Hands the link to the system's link handler (waiting until it took it);
// "Failed to open Shopify URL: {}" with the opener's error.
std::expected<void, std::string> open_shopify_url(std::string_view url);

// Opens the user in the Discord application and asks for its window to come
// to the front; when the application link cannot be handed over, opens the
// web page instead. "Failed to open Discord DM: {}" with the web page's error.
std::expected<void, std::string> open_discord_dm(std::string_view discord_user_id);

// Sets the clipboard's plain text. Needs the running Qt application and the UI
// thread: "Failed to create clipboard: {}" without them, "Failed to set
// clipboard text: {}" when the clipboard does not take the text.
std::expected<void, std::string> copy_to_clipboard(std::string_view text);

}  // namespace mw
