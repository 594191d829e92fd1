/*
 * Turns the current row of a SQLite statement into a record, and logs the rows that could not be
 * read. Readers take columns by position, so their numbers must change together with the select
 * list they serve. A reader returns even when a column failed: the record is then incomplete, and
 * the caller must check row.error() before using it, as for_each_readable_row does.
 */
#include "service/db/row_readers.h"

#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw::db {

// The key may itself be the column that failed, so it passes through log_id instead of going into
// the line as stored.
void log_unreadable_row(std::string_view what, std::string_view key, const DbError& error) {
  logf("[db] Leaving out the unreadable {} {}: {}", what, log_id(key), error.message);
}

std::string row_key(sqlite3_stmt* statement, std::initializer_list<int> key_columns) {
  std::string key;
  for (const int column : key_columns) {
    if (!key.empty()) key += " / ";
    // Reading as a blob takes a column of any type, and gives null for NULL or an empty blob,
    // which then adds nothing. The bytes are counted after this call because it may convert the
    // value. Columns P1 and S7 give "P1 / S7"; a NULL first column gives just "S7".
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    if (bytes) key.append(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  }
  return key;
}

// Designated initializers evaluate in field order, and the column reader stops
// reading at the first failing column, so each reader is one expression.
// Product names and notes are measured against their bounds (field_bounds.h)
// before they are copied: a row past them, which this program never writes,
// is left out by its key rather than carried through every board and list.

Card read_card(sqlite::ColumnReader& r) {
  // The numbers follow kCardColumns while the order follows Card's fields, so column 5 is read
  // before column 2.
  return Card{
      .card_id = r.text(0),
      .recipient_id = r.optional_text(1),
      .recipient_name = r.optional_text(5),
      .shopify_order_id = r.optional_text(2),
      .shopify_order_name = r.optional_text(3),
      .shopify_customer_id = r.optional_text(4),
      .email = r.optional_text(6),
      .shipment_status = r.optional_text(7),
      .shipment_status_date = r.optional_text(8),
      .partial_data = r.boolean(9),
      .is_unassigned = r.boolean(10),
      .unassigned_customer_name = r.optional_text(11),
      .last_updated_at = r.optional_int64(12),
      .product_names = {},
      .product_refs_json = r.text_or(13, "[]", kMaxProductRefsBytes),
      .github_issue_number = r.optional_issue_number(14),
      .notes = {},
  };
}

Note read_note(sqlite::ColumnReader& r, int first_column) {
  return Note{
      .note_date = r.text(first_column, bounds::kNoteDate.max_bytes),
      .content = r.text(first_column + 1, bounds::kNoteContent.max_bytes),
      .author = r.optional_text(first_column + 2, bounds::kNoteAuthor.max_bytes),
  };
}

UnsyncedNote read_unsynced_note(sqlite::ColumnReader& r) {
  // The rowid in column 0 moves the note's columns up by one compared with read_note at its
  // default.
  return UnsyncedNote{
      .rowid = r.int64(0),
      .note_date = r.text(1, bounds::kNoteDate.max_bytes),
      .content = r.text(2, bounds::kNoteContent.max_bytes),
      .author = r.optional_text(3, bounds::kNoteAuthor.max_bytes),
  };
}

Recipient read_recipient(sqlite::ColumnReader& r) { return read_recipient_at(r, 0); }

Recipient read_recipient_at(sqlite::ColumnReader& r, int first) {
  // With first at 15, right after the 15 columns of kCardColumns, recipient_id is column 15 and
  // avatar_gh_sha column 26.
  return Recipient{
      .recipient_id = r.text(first),
      .github_item_id = r.optional_text(first + 1),
      .purpose = r.optional_text(first + 4),
      .purpose_color = r.optional_text(first + 5),
      .vision_rx_od = r.optional_text(first + 6),
      .vision_rx_os = r.optional_text(first + 7),
      .product_names = r.text_or(first + 8, ""),
      .product_shopify_urls = r.text_or(first + 9, ""),
      .discord_username = r.optional_text(first + 2),
      .discord_user_id = r.optional_text(first + 3),
      .avatar_hash = r.optional_text(first + 10),
      .avatar_gh_sha = r.optional_text(first + 11),
  };
}

Product read_product(sqlite::ColumnReader& r) {
  return Product{
      .product_id = r.text(0),
      .name = r.text(1, bounds::kProductName.max_bytes),
      .image_url = r.optional_text(2),
      .shopify_product_url = r.optional_text(3, bounds::kProductShopifyUrl.max_bytes),
      .github_issue_number = r.optional_issue_number(4),
  };
}

SerialInstance read_serial_instance(sqlite::ColumnReader& r) {
  return SerialInstance{
      .serial_id = r.text(0),
      .product_id = r.text(1),
      .state = r.text(2),
      .assigned_card_id = r.optional_text(3),
      .assigned_at = r.optional_text(4),
      .github_issue_number = r.optional_issue_number(5),
  };
}

PendingEdit read_pending_edit(sqlite::ColumnReader& r) {
  // last_attempted_at is the one optional column: an edit queued without tried_at has none yet.
  return PendingEdit{
      .id = r.int64(0),
      .entity_type = r.text(1),
      .entity_id = r.text(2),
      .edit_type = r.text(3),
      .payload = r.text(4),
      .created_at = r.text(5),
      .retry_count = r.int32(6),
      .last_attempted_at = r.optional_text(7),
  };
}

ProductNameRow read_product_name(sqlite::ColumnReader& r) {
  // Column 2 is also kProductNameIdColumn, so the two must move together.
  return ProductNameRow{.card_id = r.text(0), .name = r.text(1, bounds::kProductName.max_bytes), .id = r.int64(2)};
}

}  // namespace mw::db
