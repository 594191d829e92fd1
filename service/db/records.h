#pragma once
// The rows of the local store as plain values: what SqliteRepository returns
// and takes. Each record owns its texts and lists and carries no link back to
// the database, so it may be copied to and used on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// One note on a card.
struct Note {
  std::string note_date;  // year-month-day text, as stored
  std::string content;
  std::optional<std::string> author;  // GitHub login

  bool operator==(const Note&) const = default;
};

// A note not yet posted to its card's issue; `rowid` is the key that
// SqliteRepository::mark_note_synced takes.
struct UnsyncedNote {
  std::int64_t rowid = 0;
  std::string note_date;
  std::string content;
  std::optional<std::string> author;

  bool operator==(const UnsyncedNote&) const = default;
};

// An unposted note of a card that has an issue, with that issue.
struct UnpostedIssueNote {
  std::string card_id;
  std::int64_t issue_number = 0;
  UnsyncedNote note;

  bool operator==(const UnpostedIssueNote&) const = default;
};

// One shipment card with its product names (in position order) and notes
// (newest first).
struct Card {
  std::string card_id;
  std::optional<std::string> recipient_id;
  std::optional<std::string> recipient_name;
  std::optional<std::string> shopify_order_id;
  std::optional<std::string> shopify_order_name;
  std::optional<std::string> shopify_customer_id;
  std::optional<std::string> email;
  std::optional<std::string> shipment_status;
  std::optional<std::string> shipment_status_date;
  bool partial_data = false;
  bool is_unassigned = false;
  std::optional<std::string> unassigned_customer_name;
  std::optional<std::int64_t> last_updated_at;  // seconds since 1970
  std::vector<std::string> product_names;
  std::string product_refs_json = "[]";  // JSON array of product references, unparsed
  std::optional<std::int64_t> github_issue_number;
  std::vector<Note> notes;

  bool operator==(const Card&) const = default;
};

// One person who receives units (a row of the GitHub project).
// What a read of the newest cards (for_each_newest_card) found: how many
// cards it handed over, the last of the newest `limit` (its card_id and its
// last_updated_at, none when it is undated), and whether the store holds no
// more than `limit` cards.
struct NewestCards {
  std::size_t visited = 0;
  std::string last_card_id;
  std::optional<std::int64_t> last_updated_at;
  bool all = false;
};

struct Recipient {
  std::string recipient_id;
  std::optional<std::string> github_item_id;
  std::optional<std::string> purpose;
  std::optional<std::string> purpose_color;
  std::optional<std::string> vision_rx_od;
  std::optional<std::string> vision_rx_os;
  std::string product_names;         // as stored by the project ingest
  std::string product_shopify_urls;  // as stored by the project ingest
  std::optional<std::string> discord_username;
  std::optional<std::string> discord_user_id;
  std::optional<std::string> avatar_hash;
  std::optional<std::string> avatar_gh_sha;

  bool operator==(const Recipient&) const = default;
};

// One catalogue product.
struct Product {
  std::string product_id;
  std::string name;
  std::optional<std::string> image_url;
  std::optional<std::string> shopify_product_url;
  std::optional<std::int64_t> github_issue_number;

  bool operator==(const Product&) const = default;
};

// One serial-numbered unit of a product, keyed by (serial_id, product_id).
struct SerialInstance {
  std::string serial_id;
  std::string product_id;
  std::string state;  // "Available", "Assigned", "Processing" or a card status
  std::optional<std::string> assigned_card_id;
  std::optional<std::string> assigned_at;  // seconds since 1970 as decimal text
  std::optional<std::int64_t> github_issue_number;

  bool operator==(const SerialInstance&) const = default;
};

// One queued GitHub edit of the pending_edits table.
struct PendingEdit {
  std::int64_t id = 0;
  std::string entity_type;  // "card", "serial_instance" or "product"
  std::string entity_id;
  std::string edit_type;   // "UpdateCardBody", "UpdateCardTitle", "SaveNote", "UpdateUnitState", …
  std::string payload;     // the edit's JSON text
  std::string created_at;  // YYYY-MM-DDTHH:MM:SSZ
  std::int32_t retry_count = 0;
  std::optional<std::string> last_attempted_at;  // seconds since 1970 as decimal text

  bool operator==(const PendingEdit&) const = default;
};

// An edit on its way into the queue, before the queue numbers and stamps it.
struct NewPendingEdit {
  std::string entity_type;
  std::string entity_id;
  std::string edit_type;
  std::string payload;
};

// A row the user can change, by its key: what a revision belongs to
// (SqliteRepository::bump_revision). A unit is its product's serial; a
// recipient field is one project field of one recipient. A unit's state has a
// revision of its own beside the unit's (`UnitState`), bumped only when the
// user chooses the state: a pass that finds a unit saved since its read can
// then tell a unit the user put on a card, whose state follows the card, from
// one whose state the user set.
struct RevisionKey {
  enum class Kind { Card, Unit, Product, RecipientField, UnitState };
  Kind kind = Kind::Card;
  std::string id;    // the card_id, product_id or recipient_id
  std::string part;  // a unit's serial_id, a recipient field's name; else ""

  static RevisionKey card(std::string card_id) { return {Kind::Card, std::move(card_id), {}}; }
  static RevisionKey unit(std::string product_id, std::string serial_id) {
    return {Kind::Unit, std::move(product_id), std::move(serial_id)};
  }
  static RevisionKey product(std::string product_id) { return {Kind::Product, std::move(product_id), {}}; }
  static RevisionKey recipient_field(std::string recipient_id, std::string field) {
    return {Kind::RecipientField, std::move(recipient_id), std::move(field)};
  }
  static RevisionKey unit_state(std::string product_id, std::string serial_id) {
    return {Kind::UnitState, std::move(product_id), std::move(serial_id)};
  }
  bool operator==(const RevisionKey&) const = default;
};

// An edit that has failed this many times stays queued but is no longer
// applied, counted or allowed to shield its entity from the sync.
inline constexpr std::int32_t kPendingEditMaxRetries = 15;

}  // namespace mw
