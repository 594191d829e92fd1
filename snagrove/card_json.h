#pragma once
// The bridge's JSON records of a board card and of one of its item squares:
// plain owned copies of the window's rows, built on the UI thread and handed
// to the bridge thread whole. Written with their keys in byte order.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace mw::snagrove {

struct ItemSquareJson {
  std::string item_id;
  std::string display_name;
  std::string initials;
  std::int32_t bg_color_index = 0;
  bool has_image = false;
  std::string image_url;
  bool is_dimmed = false;
  std::string product_name;
  std::string serial_id;
  std::string serial_label;
};

struct CardDataJson {
  std::string recipient_name;
  std::string status_pill;
  std::string status_date;
  std::vector<ItemSquareJson> item_squares;
  std::string item_display_label;
  std::string missing_label;
  std::string stale_label;
  bool is_stale = false;
  bool show_refresh = false;
  bool refresh_disabled = false;
  std::string refresh_label;
  std::string retry_label;
  bool show_error = false;
  bool refresh_error = false;
  std::int32_t archive_state = 0;
  std::string discord_user_id;
  std::string contact_secondary;
  std::string recipient_initial;
  std::string shopify_customer_url;
  std::string shopify_order_url;
  std::string github_issue_url;
  std::string email;
  std::string package_id;
  std::string active_item_id;
  bool remove_confirming = false;
  bool is_unassigned = false;
  std::string unassigned_customer_name;
  std::string purpose_color;  // "#rrggbb", see rgb_hex
  std::string purpose_label;
  std::string discord_username;
  std::string recipient_id;
  bool partial_return_warning = false;
  bool has_unassigned_units = false;
};

void to_json(nlohmann::json& out, const ItemSquareJson& square);
void to_json(nlohmann::json& out, const CardDataJson& card);

// "#" and the three components as two lower-case hex digits each; alpha is
// never written.
std::string rgb_hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace mw::snagrove
