/*
 * Answers each call with a fixed result and never looks at the arguments, so calls need no order
 * and leave nothing behind.
 */
#include "app/client/offline_client.h"

namespace mw {

std::expected<void, std::string> OfflineClient::refresh_card(std::string_view) { return {}; }

std::expected<void, std::string> OfflineClient::refresh_all() { return {}; }

// Success would have to carry an item id, and no item is made here.
std::expected<std::string, std::string> OfflineClient::add_item(std::string_view, std::string_view,
                                                                std::optional<std::string>,
                                                                std::optional<std::string>) {
  return std::unexpected(std::string(kOfflineNoopError));
}

std::expected<void, std::string> OfflineClient::remove_item(std::string_view) {
  return std::unexpected(std::string(kOfflineNoopError));
}

// Unlike adding and removing, a rename reports success although nothing changes, so callers cannot
// take it as proof.
std::expected<void, std::string> OfflineClient::update_item(std::string_view, std::string_view) { return {}; }

std::expected<void, std::string> OfflineClient::save_note(std::string_view, std::string_view) {
  return std::unexpected(std::string(kOfflineNoopError));
}

void OfflineClient::fetch_notes(std::string_view, std::function<void()>) {}

}  // namespace mw
