/*
 * Builds the stored row from a project read: key, item id, colour and joined lists directly, the
 * other texts through the shared field table.
 */
#include "app/core/recipient_fields.h"

#include <vector>

namespace mw {
namespace {

// Empty items at the front leave no comma: {"", "a", "b"} gives "a,b".
std::string join_list(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    if (!out.empty()) out.push_back(',');
    out += item;
  }
  return out;
}

}  // namespace

Recipient stored_recipient(const github::ProjectRecipient& read) {
  Recipient row{
      .recipient_id = read.recipient_key,
      .github_item_id = read.item_id,
      .purpose_color = read.purpose_color,
      .product_names = join_list(read.product_names),
      .product_shopify_urls = join_list(read.product_shopify_urls),
  };
  // Member pointers pair both sides, so a new table entry is copied without a change here.
  for (const RecipientTextField& field : kRecipientTextFields) row.*field.stored = read.*field.read;
  return row;
}

}  // namespace mw
