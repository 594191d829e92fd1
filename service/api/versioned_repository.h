#pragma once
// The live service's in-memory store of items: one record per product line
// added to a card through the service interface, each with a version that a
// write must name.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mw {

// One product line added to a card. Removal only clears `active`.
struct Item {
  std::string id;
  std::string card_id;
  std::string product_name;
  std::optional<std::string> shopify_product_id;
  std::optional<std::string> serial_id;
  int64_t version = 0;
  bool active = true;

  bool operator==(const Item&) const = default;
};

// A write that named another version than the stored one.
struct VersionConflict {
  int64_t expected;
  int64_t stored;

  bool operator==(const VersionConflict&) const = default;
};

// Items by id; lives and dies with its live client and saves nothing. Not
// thread-safe: the live client holds its own mutex around every operation.
class VersionedRepository {
 public:
  // Stores a new item at version 1 (the expected version is not looked at),
  // or replaces a stored one whose version equals `expected_version`, one
  // version up. Returns the new version; a conflict changes nothing.
  std::expected<int64_t, VersionConflict> put_item(Item item, int64_t expected_version);

  std::optional<Item> get_item(const std::string& id) const;

  // True when the item exists (it is inactive now, and stays in the store).
  bool deactivate_item(const std::string& id);

  // Every item, active or not, in no particular order.
  std::vector<Item> items() const;

 private:
  std::unordered_map<std::string, Item> items_;
};

}  // namespace mw
