#pragma once
// The recipient view of the live service's in-memory store. The store holds
// no recipients (nothing adds one), so every look-up fails.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "service/api/service_error.h"
#include "service/api/versioned_repository.h"

namespace mw {

// What a found recipient would show the service's callers.
struct RecipientView {
  std::string recipient_id;
  std::vector<std::string> product_names;
  std::vector<std::string> product_shopify_urls;
  std::optional<std::string> discord_username;
  std::optional<std::string> discord_user_id;

  bool operator==(const RecipientView&) const = default;
};

namespace recipients {

// Always NotFound "recipient {} not found".
std::expected<RecipientView, ServiceError> recipient_view(const VersionedRepository& store,
                                                          const std::string& recipient_id);

}  // namespace recipients
}  // namespace mw
