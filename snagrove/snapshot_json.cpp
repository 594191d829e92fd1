/*
 * Builds the JSON objects the bridge answers with about the window. nlohmann finds the to_json
 * overloads through each record's type and namespace, so a caller just assigns a record to a json
 * value, and a detail's nested units convert the same way. The answer functions build small
 * objects from plain arguments. Keys stand in byte order here, and nlohmann's default object type
 * sorts them in any case.
 */
#include "snagrove/snapshot_json.h"

namespace mw::snagrove {

using nlohmann::json;

// The views point at string literals, so they stay valid for the whole run; a negative code also
// falls to the default.
std::string_view connection_label(std::int32_t status) {
  switch (status) {
    case 0:
      return "unconfigured";
    case 1:
      return "connecting";
    case 2:
      return "connected";
    case 3:
      return "disconnected";
    default:
      return "unknown";
  }
}

json window_geometry_answer(std::int32_t width, std::int32_t height) {
  return json{{"height", height}, {"name", "window"}, {"width", width}, {"x", 0}, {"y", 0}};
}

// Null keeps an unmeasured size apart from a real width or height of 0.
json window_geometry_unknown_answer(std::string_view note) {
  return json{{"height", nullptr}, {"name", "window"}, {"note", note}, {"width", nullptr}, {"x", 0}, {"y", 0}};
}

json click_answer(std::int32_t client_x, std::int32_t client_y, std::int32_t screen_x, std::int32_t screen_y) {
  return json{
      {"client_x", client_x}, {"client_y", client_y}, {"ok", true}, {"screen_x", screen_x}, {"screen_y", screen_y}};
}

// The label is worked out from the code at each conversion, so the two cannot disagree: status 2
// is written as 2 beside "connected".
void to_json(json& out, const WindowStateJson& s) {
  out = json{{"card_count", s.card_count},
             {"connection_label", connection_label(s.connection_status)},
             {"connection_status", s.connection_status},
             {"pending_edit_count", s.pending_edit_count},
             {"settings_modal_open", s.settings_modal_open},
             {"title", s.title},
             {"toast_message", s.toast_message},
             {"toast_visible", s.toast_visible}};
}

void to_json(json& out, const DiscoveryJson& s) {
  out = json{{"active_mode_index", s.active_mode_index},
             {"current_show_archived", s.current_show_archived},
             {"filtered_label", s.filtered_label},
             {"hidden_archived_count", s.hidden_archived_count},
             {"search_focused", s.search_focused},
             {"search_text", s.search_text},
             {"show_filtered_breadcrumb", s.show_filtered_breadcrumb},
             {"show_option_grid", s.show_option_grid}};
}

void to_json(json& out, const ProductTileJson& t) {
  out = json{{"dimmed", t.dimmed}, {"has_image", t.has_image},   {"image_hint", t.image_hint},
             {"name", t.name},     {"product_id", t.product_id}, {"recipient_count", t.recipient_count}};
}

void to_json(json& out, const DetailUnitJson& u) {
  out = json{{"assigned_card_name", u.assigned_card_name}, {"serial_id", u.serial_id}, {"state", u.state}};
}

// Each unit goes through the DetailUnitJson overload; with no units the key still appears, as an
// empty array.
void to_json(json& out, const DetailUnitsJson& d) {
  out =
      json{{"product_id", d.product_id}, {"product_name", d.product_name}, {"units", d.units}, {"visible", d.visible}};
}

}  // namespace mw::snagrove
