#pragma once
// The item operations of the live service, over its in-memory store. Each is
// called with the store already locked by the live client.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api/service_error.h"
#include "service/api/versioned_repository.h"

namespace mw {

namespace items {

// A new random UUID version 4 (RFC 4122 variant): 36 characters, lower case,
// hyphenated. Any thread.
std::string new_uuid_v4();

// Adds an active item with a new random UUID v4 id, at version 1; returns the id.
std::string add_item(VersionedRepository& store, std::string card_id, std::string product_name,
                     std::optional<std::string> serial_id, std::optional<std::string> shopify_product_id);

// Renames an item, removed or not, one version up. NotFound "item {} not
// found"; Conflict "item {} version conflict: expected {} got {}".
std::expected<void, ServiceError> update_item(VersionedRepository& store, const std::string& item_id,
                                              std::string product_name);

// Marks an item inactive; it keeps resolving. NotFound "item {} not found".
std::expected<void, ServiceError> remove_item(VersionedRepository& store, const std::string& item_id);

}  // namespace items
}  // namespace mw
