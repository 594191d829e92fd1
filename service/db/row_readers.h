#pragma once
// One reader per record: takes the current row of a statement whose select
// list is the record's own and converts each column with its field's rule.
// Used only inside the repository, under its mutex.

#include <string>

#include "service/db/records.h"
#include "service/db/sqlite.h"

namespace mw::db {

// Select lists, in column order, shared by every statement of a record.
inline constexpr const char* kCardColumns =
    "card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, recipient_name, email, "
    "shipment_status, shipment_status_date, partial_data, is_unassigned, unassigned_customer_name, "
    "last_updated_at, product_refs_json, github_issue_number";
inline constexpr const char* kRecipientColumns =
    "recipient_id, github_item_id, discord_username, discord_user_id, purpose, purpose_color, vision_rx_od, "
    "vision_rx_os, product_names, product_shopify_urls, avatar_hash, avatar_gh_sha";
inline constexpr const char* kProductColumns = "product_id, name, image_url, shopify_product_url, github_issue_number";
inline constexpr const char* kSerialColumns =
    "serial_id, product_id, state, assigned_card_id, assigned_at, github_issue_number";
inline constexpr const char* kPendingEditColumns =
    "id, entity_type, entity_id, edit_type, payload, created_at, retry_count, last_attempted_at";

Card read_card(sqlite::ColumnReader& row);  // product_names and notes left empty
Note read_note(sqlite::ColumnReader& row, int first_column = 0);
UnsyncedNote read_unsynced_note(sqlite::ColumnReader& row);
Recipient read_recipient(sqlite::ColumnReader& row);
// The recipient's columns from `first_column` on (after a joined row's own).
Recipient read_recipient_at(sqlite::ColumnReader& row, int first_column);
Product read_product(sqlite::ColumnReader& row);
SerialInstance read_serial_instance(sqlite::ColumnReader& row);
PendingEdit read_pending_edit(sqlite::ColumnReader& row);

// (note_date, content): the key by which a whole card's notes are matched.
struct StoredNoteKey {
  std::string note_date;
  std::string content;
  bool operator==(const StoredNoteKey&) const = default;
};

}  // namespace mw::db
