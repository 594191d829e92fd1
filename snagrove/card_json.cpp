/*
 * Turns card and item square records into JSON objects, and colours into hex text. nlohmann::json
 * finds the to_json overloads by argument-dependent lookup, so they must stay in the namespace of
 * the records. Converting a card also converts its `item_squares`, each through the square
 * overload.
 */
#include "snagrove/card_json.h"

namespace mw::snagrove {

void to_json(nlohmann::json& out, const ItemSquareJson& s) {
  // Fields are written whatever their value: an empty `image_url` comes out as "", not as a
  // missing key.
  out = nlohmann::json{
      {"item_id", s.item_id},     {"display_name", s.display_name},
      {"initials", s.initials},   {"bg_color_index", s.bg_color_index},
      {"has_image", s.has_image}, {"image_url", s.image_url},
      {"is_dimmed", s.is_dimmed}, {"product_name", s.product_name},
      {"serial_id", s.serial_id}, {"serial_label", s.serial_label},
  };
}

// The list is kept by hand, so a field added to the record stays out of the answer until it is
// added here too.
void to_json(nlohmann::json& out, const CardDataJson& c) {
  out = nlohmann::json{
      {"recipient_name", c.recipient_name},
      {"status_pill", c.status_pill},
      {"status_date", c.status_date},
      {"item_squares", c.item_squares},
      {"item_display_label", c.item_display_label},
      {"missing_label", c.missing_label},
      {"stale_label", c.stale_label},
      {"is_stale", c.is_stale},
      {"show_refresh", c.show_refresh},
      {"refresh_disabled", c.refresh_disabled},
      {"refresh_label", c.refresh_label},
      {"retry_label", c.retry_label},
      {"show_error", c.show_error},
      {"refresh_error", c.refresh_error},
      {"archive_state", c.archive_state},
      {"discord_user_id", c.discord_user_id},
      {"contact_secondary", c.contact_secondary},
      {"recipient_initial", c.recipient_initial},
      {"shopify_customer_url", c.shopify_customer_url},
      {"shopify_order_url", c.shopify_order_url},
      {"github_issue_url", c.github_issue_url},
      {"email", c.email},
      {"package_id", c.package_id},
      {"active_item_id", c.active_item_id},
      {"remove_confirming", c.remove_confirming},
      {"is_unassigned", c.is_unassigned},
      {"unassigned_customer_name", c.unassigned_customer_name},
      {"purpose_color", c.purpose_color},
      {"purpose_label", c.purpose_label},
      {"discord_username", c.discord_username},
      {"recipient_id", c.recipient_id},
      {"partial_return_warning", c.partial_return_warning},
      {"has_unassigned_units", c.has_unassigned_units},
  };
}

std::string rgb_hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "#";
  for (const std::uint8_t component : {red, green, blue}) {
    // High half first: 163 is 0xA3, giving "a" and then "3", so (255, 163, 0) becomes "#ffa300".
    // Small values keep their leading zero, so the result is always seven characters.
    out.push_back(kDigits[component >> 4]);
    out.push_back(kDigits[component & 0x0F]);
  }
  return out;
}

}  // namespace mw::snagrove
