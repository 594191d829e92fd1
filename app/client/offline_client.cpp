#include "app/client/offline_client.h"

#include "platform/text.h"

namespace mw {

std::vector<ItemSummary> offline_demo_catalog() {
  return {
      ItemSummary{"cat-1", "Wireless Earbuds", std::nullopt, "123456"},
      ItemSummary{"cat-2", "Laptop Stand", std::nullopt, std::nullopt},
      ItemSummary{"cat-3", "Mug Set", std::nullopt, "789012"},
      ItemSummary{"cat-4", "Phone Case", std::nullopt, std::nullopt},
  };
}

std::vector<CardSnapshot> OfflineClient::fetch_card_snapshots() { return {}; }

std::expected<void, std::string> OfflineClient::refresh_card(std::string_view) { return {}; }

std::expected<void, std::string> OfflineClient::refresh_all() { return {}; }

std::expected<std::string, std::string> OfflineClient::add_item(std::string_view, std::string_view,
                                                                std::optional<std::string>,
                                                                std::optional<std::string>) {
  return std::unexpected(std::string(kOfflineNoopError));
}

std::expected<void, std::string> OfflineClient::remove_item(std::string_view) {
  return std::unexpected(std::string(kOfflineNoopError));
}

std::expected<void, std::string> OfflineClient::update_item(std::string_view, std::string_view) { return {}; }

std::expected<void, std::string> OfflineClient::save_note(std::string_view, std::string_view) {
  return std::unexpected(std::string(kOfflineNoopError));
}

void OfflineClient::fetch_notes(std::string_view, std::function<void()>) {}

std::vector<ItemSummary> OfflineClient::search_catalog(std::string_view query) {
  const std::string needle = text::to_lower(query);
  std::vector<ItemSummary> kept;
  for (ItemSummary& item : offline_demo_catalog()) {
    if (text::to_lower(item.product_name).find(needle) != std::string::npos) kept.push_back(std::move(item));
  }
  return kept;
}

std::optional<RecipientSummary> OfflineClient::get_recipient(std::string_view) { return std::nullopt; }

}  // namespace mw
