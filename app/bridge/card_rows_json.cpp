/*
 * Copies a board row field by field into the plain record the bridge serialises, converting each
 * item square on the way and the purpose colour into hex text. The row itself is only read, so the
 * window's model is left unchanged.
 */
#include "app/bridge/card_rows_json.h"

#include <utility>

namespace mw {

// Takes the square by value so that its strings can be moved into the record; a caller with a
// const square pays for one copy, and a caller that is done with its square can move it in.
snagrove::ItemSquareJson item_square_to_json(ItemSquare square) {
  return snagrove::ItemSquareJson{
      .item_id = std::move(square.item_id),
      .display_name = std::move(square.display_name),
      .initials = std::move(square.initials),
      .bg_color_index = square.bg_color_index,
      .has_image = square.has_image,
      .image_url = std::move(square.image_url),
      .is_dimmed = square.is_dimmed,
      .product_name = std::move(square.product_name),
      .serial_id = std::move(square.serial_id),
      .serial_label = std::move(square.serial_label),
  };
}

snagrove::CardDataJson card_to_json(const CardData& card) {
  std::vector<snagrove::ItemSquareJson> squares;
  squares.reserve(card.item_squares.size());
  // The squares keep the row's order, and a card without items gives an empty list.
  for (const ItemSquare& square : card.item_squares) squares.push_back(item_square_to_json(square));
  // Packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The narrowing casts
  // below keep the low byte of each shift, which also drops the top byte: 0xFF3366CC gives 0x33,
  // 0x66 and 0xCC.
  const std::uint32_t argb = card.purpose_color.value;
  // Designated initialisers must follow the declaration order of the record, and a member left out
  // here is default-initialised without an error.
  return snagrove::CardDataJson{
      .recipient_name = card.recipient_name,
      .status_pill = card.status_pill,
      .status_date = card.status_date,
      .item_squares = std::move(squares),
      .item_display_label = card.item_display_label,
      .missing_label = card.missing_label,
      .stale_label = card.stale_label,
      .is_stale = card.is_stale,
      .show_refresh = card.show_refresh,
      .refresh_disabled = card.refresh_disabled,
      .refresh_label = card.refresh_label,
      .retry_label = card.retry_label,
      .show_error = card.show_error,
      .refresh_error = card.refresh_error,
      .archive_state = card.archive_state,
      .discord_user_id = card.discord_user_id,
      .contact_secondary = card.contact_secondary,
      .recipient_initial = card.recipient_initial,
      .shopify_customer_url = card.shopify_customer_url,
      .shopify_order_url = card.shopify_order_url,
      .github_issue_url = card.github_issue_url,
      .email = card.email,
      .package_id = card.package_id,
      .active_item_id = card.active_item_id,
      .remove_confirming = card.remove_confirming,
      .is_unassigned = card.is_unassigned,
      .unassigned_customer_name = card.unassigned_customer_name,
      .purpose_color = snagrove::rgb_hex(static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                         static_cast<std::uint8_t>(argb)),
      .purpose_label = card.purpose_label,
      .discord_username = card.discord_username,
      .recipient_id = card.recipient_id,
      .partial_return_warning = card.partial_return_warning,
      .has_unassigned_units = card.has_unassigned_units,
  };
}

}  // namespace mw
