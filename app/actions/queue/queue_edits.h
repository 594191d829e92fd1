#pragma once
// The queue's writers of every edit but a card issue's (card_issue_edits.h):
// a unit's state, a saved note, a product's image, the issue creates of
// products and units, a recipient's field and the picker's new recipient, and
// the notes an earlier run left unqueued. Each runs on the calling thread,
// inside the caller's transaction where it has one. An edit whose first try
// follows at once is written as tried: that try may be cut short by a quit,
// and the next attempt then looks on GitHub first. The unit state writers
// wake the flusher for what they queued; the others leave that to the caller,
// which knows whether a first try follows or its transaction must commit
// first.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_payloads.h"
#include "service/db/repository.h"

namespace mw::actions {

// Queues the "UpdateUnitState" edit of a unit whose new state the caller has
// already stored: the unit issue body with the given state and card. Skips
// (with a log line) a unit that cannot be read, is missing or has no issue;
// a unit whose issue create is queued or under way needs none, as the create
// converges to what is stored once its number is (store_issue_number). The unit is the product's: another product's
// unit with the same serial has its own issue and its own queued edit
// (entity id "product_id/serial_id").
void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id);

// A unit's stored new state, for queuing several units' edits in one go.
struct UnitStateToQueue {
  const SerialInstance* unit;  // as stored, read by the caller
  std::string_view new_state;
  std::optional<std::string> assigned_card_id;
};

// Queues each unit's edit as queue_unit_state_edit does once the unit is read (a
// unit without an issue is skipped with the same line), reading the queue
// once for all of them.
void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes);

// Queues the "SaveNote" edit of the card's stored note, tied to its row id,
// written as tried when `tried_now`. The edit's id.
DbResult<std::int64_t> queue_save_note(SqliteRepository& database, std::string_view card_id, std::string_view content,
                                       std::optional<std::int64_t> issue_number, std::int64_t note_rowid,
                                       bool tried_now);

// Queues the "UpdateProductBody" edit of the product as stored now (its
// image and Shopify address; replacing an older one). A product that cannot
// be read, is missing or has no issue queues nothing: its issue's create,
// queued or under way, converges to it (store_issue_number). True when the edit was
// queued; a failed write is logged as "{tag} Failed to queue the product
// issue body edit: {}".
bool queue_product_body_edit(SqliteRepository& database, std::string_view product_id, std::string_view tag);

// Queues the stored product's "CreateProductIssue", written as tried. None
// when the product is not stored or the queue cannot be written ("{tag}
// Failed to queue the product's GH Issue: {}").
std::optional<std::int64_t> queue_product_issue_create(SqliteRepository& database, std::string_view product_id,
                                                       std::string_view tag);

// Queues the unit's "CreateUnitIssue", written as tried when `tried_now`.
// The edit's id.
DbResult<std::int64_t> queue_unit_issue_create(SqliteRepository& database, std::string_view product_id,
                                               std::string_view serial_id, bool tried_now);

// Queues a recipient field's "UpdateRecipientField" edit, written as tried,
// under recipient_field_entity: a newer save of the field replaces the older
// edit. The edit's id.
DbResult<std::int64_t> queue_recipient_field_edit(SqliteRepository& database, const UpdateRecipientField& edit);

// Queues a "SendRecipientField" edit, written as tried, under the same entity
// as the field's saves (recipient_field_entity): it sends what the store holds
// when it is applied, after any edit of the field already under way. The
// edit's id.
DbResult<std::int64_t> queue_recipient_field_send(SqliteRepository& database, const SendRecipientField& send);

// Queues the picker's create of a recipient's project item, written as tried
// like a field save; its first try follows at once. The edit's id, or why
// nothing was queued ("GitHub project not configured", a store error).
std::expected<std::int64_t, std::string> queue_recipient_create(SqliteRepository& database,
                                                                const CreateRecipientItem& create);

// Queues, once and as tried, every unposted note on a card with an issue that
// no "SaveNote" edit names: what an earlier version left when it stopped
// while it posted. The process's first sync thread calls it once before its
// first cycle, so it never meets the card issue sync posting a note.
void queue_stranded_notes(SqliteRepository& database);

}  // namespace mw::actions
