/*
 * Brings another program's window forward over an X11 connection opened for the one call. It reads
 * the window manager's client list from the root window, walks it in order, and sends an
 * activation request for the first entry that passes both the title and the visibility check. Each
 * helper sends one request and blocks for its reply, so every window looked at costs at least one
 * round trip to the server.
 */
#include "platform/window_activation.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mw::platform {
namespace {

// XCB allocates replies with malloc and leaves them to the caller, so they go back through
// std::free. The deleter is a function pointer and must be given each time one is built.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb_connect returns an object even when connecting failed, and that object must be disconnected
// too, so the early returns below rely on this.
struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

xcb_atom_t atom(xcb_connection_t* c, std::string_view name) {
  // The 0 asks the server to create a missing name, so XCB_ATOM_NONE means the request failed, not
  // that the window manager lacks the feature.
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The whole value of a window property of the given type, none when unset.
std::optional<std::string> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
  // The length counts 32-bit units, so at most 4 MiB is read. A property of another type comes
  // back with its real type and no bytes, which gives an empty string rather than nullopt.
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 20), nullptr), &std::free);
  if (!reply || reply->type == XCB_ATOM_NONE) return std::nullopt;
  const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

bool viewable(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The title as the window manager shows it: the UTF-8 name, else the legacy one.
std::string title_of(xcb_connection_t* c, xcb_window_t window, xcb_atom_t net_wm_name, xcb_atom_t utf8) {
  if (auto name = property(c, window, net_wm_name, utf8); name && !name->empty()) return *name;
  return property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).value_or(std::string());
}

}  // namespace

bool focus_window_titled(std::string_view title) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Connection connection(xcb_connect(nullptr, nullptr));
  xcb_connection_t* c = connection.get();
  if (xcb_connection_has_error(c)) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  const xcb_atom_t client_list = atom(c, "_NET_CLIENT_LIST");
  const xcb_atom_t active_window = atom(c, "_NET_ACTIVE_WINDOW");
  const xcb_atom_t net_wm_name = atom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
  if (client_list == XCB_ATOM_NONE || active_window == XCB_ATOM_NONE) return false;

  const std::optional<std::string> list = property(c, screen->root, client_list, XCB_ATOM_WINDOW);
  if (!list) return false;
  // Division drops an incomplete last id: 10 bytes give 2 windows. The bytes are copied because a
  // string's buffer need not be aligned for window ids.
  std::vector<xcb_window_t> windows(list->size() / sizeof(xcb_window_t));
  std::memcpy(windows.data(), list->data(), windows.size() * sizeof(xcb_window_t));
  for (const xcb_window_t window : windows) {
    if (!title_of(c, window, net_wm_name, utf8).contains(title)) continue;
    // A minimised window is usually unmapped but still carries WM_STATE, so either sign is enough.
    if (!viewable(c, window) && !property(c, window, atom(c, "WM_STATE"), XCB_ATOM_ANY)) continue;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active_window;
    event.data.data32[0] = 1;  // from an application
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so the request has reached the server before the connection
    // closes behind it.
    Reply<xcb_generic_error_t> error(
        xcb_request_check(
            c, xcb_send_event_checked(c, 0, screen->root,
                                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                      reinterpret_cast<const char*>(&event))),
        &std::free);
    // The first match decides the result; later windows are not tried if sending fails.
    return !error;
  }
  return false;
}

}  // namespace mw::platform
