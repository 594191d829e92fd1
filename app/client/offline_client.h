#pragma once
// OfflineClient: the service the window runs on when no configuration exists.
// It has no state and touches no database, file, thread or network; reads
// answer empty, refreshes and renames succeed without effect, and writes
// fail. Any thread may call it.

#include "app/core/service_client.h"

namespace mw {

// The error of every operation that would write.
inline constexpr std::string_view kOfflineNoopError = "offline: noop client";

class OfflineClient final : public ServiceClient {
 public:
  std::expected<void, std::string> refresh_card(std::string_view card_id) override;
  std::expected<void, std::string> refresh_all() override;
  std::expected<std::string, std::string> add_item(std::string_view card_id, std::string_view product_name,
                                                   std::optional<std::string> serial_id,
                                                   std::optional<std::string> shopify_product_id) override;
  std::expected<void, std::string> remove_item(std::string_view item_id) override;
  std::expected<void, std::string> update_item(std::string_view item_id, std::string_view product_name) override;
  std::expected<void, std::string> save_note(std::string_view card_id, std::string_view content) override;
  // Returns at once; the completion is dropped without being called.
  void fetch_notes(std::string_view card_id, std::function<void()> on_done) override;
};

}  // namespace mw
