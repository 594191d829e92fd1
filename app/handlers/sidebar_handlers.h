#pragma once
// The recipient sidebar's own actions: the four edits (Rx OD, Rx OS, Purpose,
// Discord user name), closing it, copying the prescription and opening the
// customer page or the sidebar link. An edit shows its value at once and
// writes it to the recipient's project item on a one-shot worker (only with
// a configuration); the next sync brings the project's value back into the
// store. The handlers run on the UI thread; workers report only by log lines
// and closures posted to it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/handlers/board_cells.h"
#include "app/window/weak_window.h"

namespace mw {

class SecretStore;
struct PurposeOptions;

using SidebarEdit = std::function<void(const std::string& recipient_id, const std::string& value)>;

// `sidebar-save-rx-od` / `sidebar-save-rx-os`: the "Vision Rx - OD" / "OS" text fields.
SidebarEdit make_sidebar_save_rx_od(Session& session);
SidebarEdit make_sidebar_save_rx_os(Session& session);

// `sidebar-save-purpose`: shows the option's colour (white for an unknown
// name) and sets the single-select field "Purpose" to the option of that name.
SidebarEdit make_sidebar_save_purpose(Session& session);

// `sidebar-save-discord-username`: writes the name, then resolves the guild
// member and shows their avatar while the sidebar still shows that recipient;
// a failed resolution shows a warning toast that stays until hidden. The bot
// token is read from `secrets`.
SidebarEdit make_sidebar_save_discord_username(Session& session);

// `sidebar-close`: hides the sidebar and closes its four editors; the
// recipient view keeps it closed until a tile is chosen again.
std::function<void()> make_sidebar_close(Session& session);

// `sidebar-copy-rx`: "OD <od> / OS <os>" on the clipboard; the argument is ignored.
std::function<void(const std::string&)> make_sidebar_copy_rx(WeakWindow window);

// `sidebar-view-profile`: opens `sidebar-shopify-url` when set; a failure
// shows the opener's message as a warning toast. The argument is ignored.
std::function<void(const std::string&)> make_sidebar_view_profile(WeakWindow window);

// `sidebar-view-link`: hands `sidebar-link`, when set, to the link handler
// and ignores a failure. The argument is ignored.
std::function<void(const std::string&)> make_sidebar_view_link(WeakWindow window);

}  // namespace mw
