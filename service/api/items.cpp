/*
 * Creates, renames and deactivates items in the store it is given, keeping no state of its own. A
 * rename works on a copy and writes it back under the version it read, so the store can tell
 * whether the item changed in between.
 */
#include "service/api/items.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <random>

#include "platform/text.h"

namespace mw::items {
namespace {

ServiceError not_found(const std::string& item_id) {
  return {ServiceErrorKind::NotFound, fmt::format("item {} not found", item_id)};
}

}  // namespace

std::string new_uuid_v4() {
  std::random_device source;
  std::array<uint8_t, 16> bytes{};
  // Four 32-bit draws fill the 16 bytes, low byte first.
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint32_t word = source();
    for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
  }
  // The high half of byte 6 becomes the version digit: 0xAB turns into 0x4B. Byte 8 gets the top
  // bits 10, so 0xFF turns into 0xBF and its first digit is 8, 9, a or b.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes give groups of 8-4-4-4-12 digits, 36 characters with the hyphens.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out += fmt::format("{:02x}", bytes[i]);
  }
  return out;
}

std::string add_item(VersionedRepository& store, std::string card_id, std::string product_name,
                     std::optional<std::string> serial_id, std::optional<std::string> shopify_product_id) {
  Item item{
      .id = new_uuid_v4(),
      .card_id = std::move(card_id),
      .product_name = std::move(product_name),
      .shopify_product_id = std::move(shopify_product_id),
      .serial_id = std::move(serial_id),
      .version = 0,
      .active = true,
  };
  // Copied before the item is moved into the store.
  std::string id = item.id;
  // A fresh id is never stored yet, so this write always lands at version 1.
  (void)store.put_item(std::move(item), 0);
  return id;
}

std::expected<void, ServiceError> update_item(VersionedRepository& store, const std::string& item_id,
                                              std::string product_name) {
  std::optional<Item> item = store.get_item(item_id);
  if (!item) return std::unexpected(not_found(item_id));
  item->product_name = std::move(product_name);
  const int64_t expected = item->version;
  if (auto written = store.put_item(std::move(*item), expected); !written) {
    return std::unexpected(
        ServiceError{ServiceErrorKind::Conflict, fmt::format("item {} version conflict: expected {} got {}", item_id,
                                                             written.error().expected, written.error().stored)});
  }
  return {};
}

std::expected<void, ServiceError> remove_item(VersionedRepository& store, const std::string& item_id) {
  // Removing an item that is already inactive succeeds again.
  if (!store.deactivate_item(item_id)) return std::unexpected(not_found(item_id));
  return {};
}

}  // namespace mw::items
