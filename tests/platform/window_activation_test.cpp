// Runs under its own X server (xvfb-run): the test plays the window manager,
// publishing a client list and catching the activation request.

#include "platform/window_activation.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mw::platform {
namespace {

class WindowActivation : public testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    client_list = atom("_NET_CLIENT_LIST");
    active_window = atom("_NET_ACTIVE_WINDOW");
    net_wm_name = atom("_NET_WM_NAME");
    utf8 = atom("UTF8_STRING");
  }
  void TearDown() override {
    if (c) xcb_disconnect(c);
  }

  xcb_atom_t atom(const char* name) {
    auto* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
  }

  // A mapped top-level window with a UTF-8 title (legacy name when asked).
  xcb_window_t window(const std::string& title, bool legacy_name = false) {
    const xcb_window_t id = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t name = legacy_name ? xcb_atom_t{XCB_ATOM_WM_NAME} : net_wm_name;
    const xcb_atom_t type = legacy_name ? xcb_atom_t{XCB_ATOM_STRING} : utf8;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, name, type, 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
    xcb_map_window(c, id);
    return id;
  }

  void publish(const std::vector<xcb_window_t>& windows) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, client_list, XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(windows.size()), windows.data());
    xcb_flush(c);
  }

  // Becomes the window manager: activation requests now come to this client.
  void manage() {
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
    ASSERT_EQ(error, nullptr);
  }

  // The window of the activation request that arrives within a second.
  std::optional<xcb_window_t> activation_request() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(c), &std::free);
      if (!event) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
      const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
      if (message->type != active_window) continue;
      EXPECT_EQ(message->data.data32[0], 1u);  // an application asks
      return message->window;
    }
    return std::nullopt;
  }

  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_atom_t client_list = 0, active_window = 0, net_wm_name = 0, utf8 = 0;
};

TEST_F(WindowActivation, AsksTheWindowManagerForTheFirstListedWindowWithTheTitle) {
  const xcb_window_t notes = window("Notes");
  const xcb_window_t lower = window("friends - discord");
  const xcb_window_t legacy = window("#general - Discord", /*legacy_name=*/true);
  const xcb_window_t later = window("Discord");
  publish({notes, lower, legacy, later});
  manage();

  EXPECT_TRUE(focus_window_titled("Discord"));
  EXPECT_EQ(activation_request(), legacy);

  EXPECT_FALSE(focus_window_titled("Slack"));
  EXPECT_EQ(activation_request(), std::nullopt);
}

TEST_F(WindowActivation, WithoutAClientListOrADisplayNothingIsFound) {
  (void)window("Discord");
  xcb_delete_property(c, root, client_list);
  xcb_flush(c);
  EXPECT_FALSE(focus_window_titled("Discord"));

  const std::string display = std::getenv("DISPLAY");
  ::unsetenv("DISPLAY");
  EXPECT_FALSE(focus_window_titled("Discord"));
  ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace mw::platform
