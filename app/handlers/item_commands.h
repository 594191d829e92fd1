#pragma once
// How the window's handlers reach the current ServiceClient's item operations
// and refresh requests: one command or request in, a plain result out. No
// state; UI thread only.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/core/service_client.h"

namespace mw {

// One item operation of the client. The recipient names are carried for the
// handler and never passed to the client.
struct AddItem {
  std::string recipient_name;
  std::string card_id;
  std::string product_name;
  std::optional<std::string> serial_id;
  std::optional<std::string> shopify_product_id;
};
struct RemoveItem {
  std::string recipient_name;
  std::string item_id;
};
struct UpdateItem {
  std::string item_id;
  std::string text;
};
struct SaveNote {
  std::string recipient_name;
  std::string card_id;
  std::string content;
};
using ItemCommand = std::variant<AddItem, RemoveItem, UpdateItem, SaveNote>;

struct ItemCommandResult {
  std::optional<std::string> error;  // the client's error text
  bool success = false;
  bool conflict = false;  // the error text holds "conflict" (lower case)
  bool operator==(const ItemCommandResult&) const = default;
};

struct RefreshResult {
  std::optional<std::string> card_id;  // absent for a refresh of everything
  std::optional<std::string> error;
  bool success = false;
  bool operator==(const RefreshResult&) const = default;
};

// The AddItem of the product lookup: an empty serial text is no serial, and
// the Shopify product id is the last "/"-separated part of the entered
// Shopify URL once trailing slashes are gone (none for an empty URL).
AddItem lookup_add_item(std::string recipient_name, std::string card_id, std::string product_name,
                        std::string_view serial_text, std::string_view shopify_url);

// Runs the command against the client; the client's failure comes back in
// the result, never as a failure of this call.
ItemCommandResult run_item_command(ServiceClient& client, ItemCommand command);

// Refreshes one card, or everything without a card id.
RefreshResult request_refresh(ServiceClient& client, std::optional<std::string> card_id);

}  // namespace mw
