/*
 * Keeps items in a hash map by id and hands out copies, so a change reaches the store only through
 * put_item or deactivate_item. The version check there catches writes based on an outdated copy.
 */
#include "service/api/versioned_repository.h"

namespace mw {

std::expected<int64_t, VersionConflict> VersionedRepository::put_item(Item item, int64_t expected_version) {
  const auto it = items_.find(item.id);
  if (it == items_.end()) {
    item.version = 1;
    std::string id = item.id;
    items_.emplace(std::move(id), std::move(item));
    return 1;
  }
  const int64_t stored = it->second.version;
  // With version 3 stored, a write naming 2 returns {2, 3} and leaves the item alone.
  if (expected_version != stored) return std::unexpected(VersionConflict{expected_version, stored});
  item.version = stored + 1;
  it->second = std::move(item);
  return stored + 1;
}

std::optional<Item> VersionedRepository::get_item(const std::string& id) const {
  const auto it = items_.find(id);
  if (it == items_.end()) return std::nullopt;
  return it->second;
}

bool VersionedRepository::deactivate_item(const std::string& id) {
  const auto it = items_.find(id);
  if (it == items_.end()) return false;
  // The version stays as it was.
  it->second.active = false;
  return true;
}

std::vector<Item> VersionedRepository::items() const {
  std::vector<Item> all;
  all.reserve(items_.size());
  for (const auto& [id, item] : items_) all.push_back(item);
  return all;
}

}  // namespace mw
