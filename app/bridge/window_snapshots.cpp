/*
 * Copies the window's properties and model rows through its getters into the snagrove answer
 * structs, which turn into JSON on return. The structs fix the fields of each answer, so a new
 * field has to be added there as well as here. Nothing is cached or changed, so the readers can be
 * called in any order.
 */
#include "app/bridge/window_snapshots.h"

#include "app/bridge/card_rows_json.h"
#include "app/window/main_window.h"
#include "snagrove/snapshot_json.h"

namespace mw {

using nlohmann::json;

// The rows pass through a typed vector, so a model without cards answers as [] and not as null.
json read_cards(const MainWindow& window) {
  const auto rows = window.get_cards().rows();
  std::vector<snagrove::CardDataJson> cards;
  cards.reserve(rows.size());
  for (const CardData& row : rows) cards.push_back(card_to_json(row));
  return cards;
}

json read_window_state(const MainWindow& window) {
  return snagrove::WindowStateJson{
      .title = window.get_title(),
      .connection_status = window.get_connection_status(),
      .pending_edit_count = window.get_pending_edit_count(),
      .card_count = window.get_cards().size(),
      .toast_visible = window.get_toast_visible(),
      .toast_message = window.get_toast_message(),
      .settings_modal_open = window.get_settings_modal_open(),
  };
}

json read_discovery(const MainWindow& window) {
  return snagrove::DiscoveryJson{
      .active_mode_index = window.get_active_mode_index(),
      .current_show_archived = window.get_current_show_archived(),
      .filtered_label = window.get_filtered_label(),
      .hidden_archived_count = window.get_hidden_archived_count(),
      .search_focused = window.get_search_focused(),
      .search_text = window.get_search_text(),
      .show_filtered_breadcrumb = window.get_show_filtered_breadcrumb(),
      .show_option_grid = window.get_show_option_grid(),
  };
}

json read_product_tiles(const MainWindow& window) {
  // Made an array up front: a default json value is null, which is what a window without tiles
  // would otherwise answer.
  json tiles = json::array();
  for (const ProductTile& tile : window.get_product_tiles().rows()) {
    tiles.push_back(snagrove::ProductTileJson{
        .dimmed = tile.dimmed,
        .has_image = tile.has_image,
        .image_hint = tile.image_hint,
        .name = tile.name,
        .product_id = tile.product_id,
        .recipient_count = tile.recipient_count,
    });
  }
  return tiles;
}

// The product's id, name and units are reported even while the detail is hidden, so a reader has
// to look at visible as well.
json read_detail_units(const MainWindow& window) {
  snagrove::DetailUnitsJson detail{
      .product_id = window.get_detail_product_id(),
      .product_name = window.get_detail_product_name(),
      .units = {},
      .visible = window.get_product_detail_visible(),
  };
  const auto rows = window.get_detail_units().rows();
  detail.units.reserve(rows.size());
  for (const DetailUnit& unit : rows) {
    detail.units.push_back(
        {.assigned_card_name = unit.assigned_card_name, .serial_id = unit.serial_id, .state = unit.state});
  }
  return detail;
}

}  // namespace mw
