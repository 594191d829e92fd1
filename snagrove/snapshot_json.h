#pragma once
// The bridge's JSON records of what the window shows: its state, the
// discovery controls, the product tiles and the product detail's units.
// Owned copies built on the UI thread, written with keys in byte order.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mw::snagrove {

struct WindowStateJson {
  std::string title;
  std::int32_t connection_status = 0;
  std::int32_t pending_edit_count = 0;
  std::uint64_t card_count = 0;
  bool toast_visible = false;
  std::string toast_message;
  bool settings_modal_open = false;
};

// "unconfigured", "connecting", "connected", "disconnected" for 0 to 3, and
// "unknown" for any other code, 4 (connected without Shopify) included.
std::string_view connection_label(std::int32_t status);

struct DiscoveryJson {
  std::int32_t active_mode_index = 0;
  bool current_show_archived = false;
  std::string filtered_label;
  std::int32_t hidden_archived_count = 0;
  bool search_focused = false;
  std::string search_text;
  bool show_filtered_breadcrumb = false;
  bool show_option_grid = false;
};

struct ProductTileJson {
  bool dimmed = false;
  bool has_image = false;
  std::string image_hint;
  std::string name;
  std::string product_id;
  std::int32_t recipient_count = 0;
};

struct DetailUnitJson {
  std::string assigned_card_name;
  std::string serial_id;
  std::string state;
};

struct DetailUnitsJson {
  std::string product_id;
  std::string product_name;
  std::vector<DetailUnitJson> units;
  bool visible = false;
};

// {"height","name":"window","width","x":0,"y":0}: the client area in its own
// pixels; width and height null, with a "note", when it cannot be measured.
nlohmann::json window_geometry_answer(std::int32_t width, std::int32_t height);
nlohmann::json window_geometry_unknown_answer(std::string_view note);

// {"client_x","client_y","ok":true,"screen_x","screen_y"}
nlohmann::json click_answer(std::int32_t client_x, std::int32_t client_y, std::int32_t screen_x, std::int32_t screen_y);

// The window state adds "connection_label" beside the code.
void to_json(nlohmann::json& out, const WindowStateJson& state);
void to_json(nlohmann::json& out, const DiscoveryJson& state);
void to_json(nlohmann::json& out, const ProductTileJson& tile);
void to_json(nlohmann::json& out, const DetailUnitJson& unit);
void to_json(nlohmann::json& out, const DetailUnitsJson& detail);

}  // namespace mw::snagrove
