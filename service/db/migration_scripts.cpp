/*
 * Supplies the SQL that takes an empty database file to the current schema: base tables first,
 * then added columns, renamed status values and revision counters. Nothing here touches a
 * database; the list goes to the caller, and run_migrations compares it with the recorded history
 * and applies what is missing. A script counts on the earlier ones having run, since it alters
 * tables and rewrites values they left behind. A new script therefore goes at the end with the
 * next version number, because an unrecorded one below a file's current version is an error.
 */
#include "service/db/migrations.h"

namespace mw {

// Each script adds columns with ALTER TABLE, so every table's columns stand
// in the order they were added. Never edit a script once shipped: its
// checksum is recorded in every migrated file.
const std::vector<Migration>& embedded_migrations() {
  // A script with ADD COLUMN can succeed only once, as SQLite rejects a duplicate column; script
  // 13's plain INSERT of id 1 would likewise hit the primary key. An added NOT NULL column needs a
  // non-null default, which existing rows then show (revision 0). The renames depend on their
  // order: a card at 'Return Initiated' before script 8 becomes 'Return In Transit' there and
  // 'Return Underway' in script 9, so script 10 no longer matches it. A serial instance at 'Return
  // Initiated' passes scripts 8 and 9 unchanged and becomes 'Return Created' in script 10.
  static const std::vector<Migration> migrations{
      {1, "initial_schema", R"sql(
CREATE TABLE IF NOT EXISTS recipients (
    recipient_id TEXT PRIMARY KEY,
    github_item_id TEXT,
    shopify_customer_id TEXT,
    discord_username TEXT,
    discord_user_id TEXT,
    version INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS cards (
    card_id TEXT PRIMARY KEY,
    recipient_id TEXT REFERENCES recipients(recipient_id),
    shopify_order_id TEXT,
    shopify_customer_id TEXT,
    recipient_name TEXT,
    email TEXT,
    shipment_status TEXT,
    shipment_status_date TEXT,
    partial_data INTEGER NOT NULL DEFAULT 0,
    is_unassigned INTEGER NOT NULL DEFAULT 0,
    unassigned_customer_name TEXT,
    last_updated_at INTEGER
);
CREATE TABLE IF NOT EXISTS card_product_names (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_id TEXT NOT NULL REFERENCES cards(card_id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    card_id TEXT NOT NULL REFERENCES cards(card_id) ON DELETE CASCADE,
    note_date TEXT NOT NULL,
    content TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS products (
    product_id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    image_url TEXT,
    shopify_product_url TEXT,
    is_serializable INTEGER NOT NULL DEFAULT 0,
    github_issue_id TEXT
);
CREATE TABLE IF NOT EXISTS serial_instances (
    serial_id TEXT NOT NULL,
    product_id TEXT NOT NULL REFERENCES products(product_id),
    state TEXT NOT NULL DEFAULT 'Created',
    assigned_card_id TEXT REFERENCES cards(card_id),
    assigned_at TEXT,
    PRIMARY KEY (serial_id, product_id)
);
CREATE TABLE IF NOT EXISTS archive_records (
    card_id TEXT PRIMARY KEY REFERENCES cards(card_id),
    archive_state INTEGER NOT NULL DEFAULT 0,
    archived_at TEXT
);
CREATE TABLE IF NOT EXISTS pending_edits (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    edit_type TEXT NOT NULL,
    payload TEXT NOT NULL,
    created_at TEXT NOT NULL
);
)sql"},
      {2, "add_recipient_columns", R"sql(
ALTER TABLE recipients ADD COLUMN purpose TEXT;
ALTER TABLE recipients ADD COLUMN purpose_color TEXT;
ALTER TABLE recipients ADD COLUMN vision_rx_od TEXT;
ALTER TABLE recipients ADD COLUMN vision_rx_os TEXT;
ALTER TABLE recipients ADD COLUMN product_names TEXT;
ALTER TABLE recipients ADD COLUMN product_shopify_urls TEXT;
)sql"},
      {3, "add_avatar_hash", R"sql(
ALTER TABLE recipients ADD COLUMN avatar_hash TEXT;
ALTER TABLE recipients ADD COLUMN avatar_gh_sha TEXT;
)sql"},
      {4, "products_schema_fix", R"sql(
ALTER TABLE products ADD COLUMN github_issue_number INTEGER;
ALTER TABLE serial_instances ADD COLUMN github_issue_number INTEGER;
)sql"},
      {5, "card_product_refs", R"sql(
ALTER TABLE cards ADD COLUMN product_refs_json TEXT DEFAULT '[]';
)sql"},
      {6, "card_issue_and_note_sync", R"sql(
ALTER TABLE cards ADD COLUMN github_issue_number INTEGER;
ALTER TABLE notes ADD COLUMN synced_at TEXT;
ALTER TABLE pending_edits ADD COLUMN retry_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE pending_edits ADD COLUMN last_attempted_at TEXT;
)sql"},
      {7, "serial_state_rename", R"sql(
UPDATE serial_instances SET state = 'Available' WHERE state = 'Created';
)sql"},
      {8, "shipment_status_rename", R"sql(
UPDATE cards SET shipment_status = 'Preparing' WHERE shipment_status = 'Not Shipped';
UPDATE cards SET shipment_status = 'Preparing' WHERE shipment_status = 'Unfulfilled';
UPDATE cards SET shipment_status = 'Packing' WHERE shipment_status = 'Label Created';
UPDATE cards SET shipment_status = 'Packing' WHERE shipment_status = 'Shipped';
UPDATE cards SET shipment_status = 'Return In Transit' WHERE shipment_status = 'Return Initiated';
)sql"},
      {9, "return_underway_rename", R"sql(
UPDATE cards SET shipment_status = 'Return Underway' WHERE shipment_status = 'Return In Transit';
UPDATE serial_instances SET state = 'Return Underway' WHERE state = 'Return In Transit';
)sql"},
      {10, "return_created_rename", R"sql(
UPDATE cards SET shipment_status = 'Return Created' WHERE shipment_status = 'Return Initiated';
UPDATE serial_instances SET state = 'Return Created' WHERE state = 'Return Initiated';
)sql"},
      {11, "add_shopify_order_name", R"sql(
ALTER TABLE cards ADD COLUMN shopify_order_name TEXT;
)sql"},
      {12, "notes_author", R"sql(
ALTER TABLE notes ADD COLUMN author TEXT;
)sql"},
      {13, "row_revisions", R"sql(
ALTER TABLE cards ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
ALTER TABLE serial_instances ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS recipient_field_revisions (
    recipient_id TEXT NOT NULL,
    field TEXT NOT NULL,
    revision INTEGER NOT NULL,
    PRIMARY KEY (recipient_id, field)
);
CREATE TABLE IF NOT EXISTS revision_counter (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    value INTEGER NOT NULL
);
INSERT INTO revision_counter (id, value) VALUES (1, 0);
)sql"},
      {14, "unit_state_revisions", R"sql(
ALTER TABLE serial_instances ADD COLUMN state_revision INTEGER NOT NULL DEFAULT 0;
)sql"},
  };
  // The vector is built on the first call, and C++ guards that initialisation, so callers on
  // several threads get the same finished list. The reference stays valid until static objects are
  // destroyed at exit. Each name and sql is a view of a string literal, so a copied Migration
  // needs no owner for its text; an entry built from a temporary string would leave its view
  // dangling.
  return migrations;
}

}  // namespace mw
