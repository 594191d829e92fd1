#pragma once
// A service client for handler tests: notes go straight into a repository,
// fetches complete on a thread of their own, and every call is counted.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/service_client.h"
#include "service/db/repository.h"

namespace mw::test {

class FakeServiceClient final : public ServiceClient {
 public:
  explicit FakeServiceClient(std::shared_ptr<SqliteRepository> database) : database_(std::move(database)) {}

  // Set to make save_note, resp. both refreshes, fail with this text.
  std::optional<std::string> save_error;
  std::optional<std::string> refresh_error;
  std::vector<std::string> refreshed;  // card ids, "*" for everything
  std::atomic<int> fetches{0};
  // Each add_item as "card|product|serial|shopify id", absent parts empty.
  std::vector<std::string> added;
  // The item texts passed to remove_item, in order.
  std::vector<std::string> removed_items;

  std::expected<void, std::string> refresh_card(std::string_view card_id) override {
    refreshed.emplace_back(card_id);
    return refresh_answer();
  }
  std::expected<void, std::string> refresh_all() override {
    refreshed.emplace_back("*");
    return refresh_answer();
  }
  std::expected<std::string, std::string> add_item(std::string_view card_id, std::string_view product_name,
                                                   std::optional<std::string> serial_id,
                                                   std::optional<std::string> shopify_product_id) override {
    added.push_back(std::string(card_id) + "|" + std::string(product_name) + "|" + serial_id.value_or("") + "|" +
                    shopify_product_id.value_or(""));
    return std::unexpected(std::string("not here"));
  }
  std::expected<void, std::string> remove_item(std::string_view item_id) override {
    removed_items.emplace_back(item_id);
    return {};
  }
  std::expected<void, std::string> update_item(std::string_view, std::string_view) override { return {}; }
  std::expected<void, std::string> save_note(std::string_view card_id, std::string_view content) override {
    if (save_error) return std::unexpected(*save_error);
    if (auto stored = database_->insert_note(card_id, Note{.note_date = "2026-12-01", .content = std::string(content)});
        !stored)
      return std::unexpected(stored.error().message);
    return {};
  }
  void fetch_notes(std::string_view, std::function<void()> on_done) override {
    ++fetches;
    std::thread(std::move(on_done)).detach();
  }

 private:
  std::expected<void, std::string> refresh_answer() const {
    if (refresh_error) return std::unexpected(*refresh_error);
    return {};
  }
  std::shared_ptr<SqliteRepository> database_;
};

}  // namespace mw::test
