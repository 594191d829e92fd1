#pragma once
// The queued edits as typed values and their stored payloads, one-line JSON
// with keys in byte order: what the actions, the sync steps and the note
// workers write and the flusher reads. The kind strings and the payloads'
// bytes are the queue's stored form, which older versions read too.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/db/records.h"

namespace mw::actions {

inline constexpr std::string_view kCardEntity = "card";
inline constexpr std::string_view kUpdateCardBody = "UpdateCardBody";
inline constexpr std::string_view kUpdateCardTitle = "UpdateCardTitle";
inline constexpr std::string_view kSaveNote = "SaveNote";
inline constexpr std::string_view kUnitEntity = "serial_instance";
inline constexpr std::string_view kUpdateUnitState = "UpdateUnitState";
inline constexpr std::string_view kProductEntity = "product";
inline constexpr std::string_view kUpdateProductBody = "UpdateProductBody";
inline constexpr std::string_view kRecipientEntity = "recipient";
inline constexpr std::string_view kUpdateRecipientField = "UpdateRecipientField";
inline constexpr std::string_view kCreateRecipientItem = "CreateRecipientItem";
inline constexpr std::string_view kCreateProductIssue = "CreateProductIssue";
inline constexpr std::string_view kCreateUnitIssue = "CreateUnitIssue";
inline constexpr std::string_view kSendRecipientField = "SendRecipientField";

// The entity id a unit's queued edits go by: "product_id/serial_id". A unit is
// its product's serial, so two products' units with one serial keep an edit
// each. Product ids are UUIDs, so the first "/" ends the product id. Edits
// queued before units were keyed this way carry the bare serial id.
std::string unit_entity_id(std::string_view product_id, std::string_view serial_id);
// The unit entity id of the unit whose issue body an "UpdateUnitState"
// payload carries: what an older edit, queued under the bare serial, stands
// for. None when the payload or its body does not read.
std::optional<std::string> unit_entity_of_payload(std::string_view payload);

// The kinds of queued edit, each named by its kind string. A writer makes one
// and stores `payload_of` it; the flusher reads each stored row into one once
// per pass and applies it as it is.
struct UpdateCardBody {  // {"body": …, "issue_number": …}
  std::int64_t issue_number = 0;
  std::string body;
  bool operator==(const UpdateCardBody&) const = default;
};
struct UpdateCardTitle {  // {"issue_number": …, "title": …}
  std::int64_t issue_number = 0;
  std::string title;
  bool operator==(const UpdateCardTitle&) const = default;
};
struct UpdateUnitState {  // {"body": the unit issue body, "issue_number": …}
  std::int64_t issue_number = 0;
  std::string body;
  bool operator==(const UpdateUnitState&) const = default;
};
struct UpdateProductBody {  // {"body": the product issue body, "issue_number": …}
  std::int64_t issue_number = 0;
  std::string body;
  bool operator==(const UpdateProductBody&) const = default;
};
// {"card_id", "content", ["issue_number"], ["note_rowid"]}. Stored rows may
// lack any of them (older payloads carry no row id); the flusher decides
// what a missing one means.
struct SaveNote {
  std::optional<std::string> card_id;
  std::optional<std::string> content;
  std::optional<std::int64_t> issue_number;
  std::optional<std::int64_t> note_rowid;
  bool operator==(const SaveNote&) const = default;
};
// {"field", ["option_id"], "project_id", "recipient_id", "value"}: a field of
// the recipient's project item; a single-select field carries the option.
struct UpdateRecipientField {
  std::string field;
  std::optional<std::string> option_id;
  std::string project_id;
  std::string recipient_id;
  std::string value;
  bool operator==(const UpdateRecipientField&) const = default;
};
// {["customer_url"], "name", "project_id"}: the picker's new recipient, a
// draft item titled with the name, then its "Shopify Profile URL" when the
// card had a customer page.
struct CreateRecipientItem {
  std::optional<std::string> customer_url;
  std::string name;
  std::string project_id;
  bool operator==(const CreateRecipientItem&) const = default;
};
// {"product_id"}: the "mw-product" issue of a product stored without one,
// made from what is stored when it is applied.
struct CreateProductIssue {
  std::string product_id;
  bool operator==(const CreateProductIssue&) const = default;
};
// {"product_id", "serial_id"}: the "mw-product-unit" sub-issue of a unit
// stored without one, under its product's issue.
struct CreateUnitIssue {
  std::string product_id;
  std::string serial_id;
  bool operator==(const CreateUnitIssue&) const = default;
};
// {"field", "project_id", "recipient_id"}: a text field of the recipient's
// project item set to what the store holds when the edit is sent, for a value
// the program derived from what the user typed (the Discord user id, avatar
// hash and avatar file hash): whichever save's edit goes last, GitHub ends
// with what the store ended with.
struct SendRecipientField {
  std::string field;
  std::string project_id;
  std::string recipient_id;
  bool operator==(const SendRecipientField&) const = default;
};
using QueuedEdit =
    std::variant<UpdateCardBody, UpdateCardTitle, UpdateUnitState, SaveNote, UpdateProductBody, UpdateRecipientField,
                 CreateRecipientItem, CreateProductIssue, CreateUnitIssue, SendRecipientField>;

// The entity id of a recipient field's edits, "field/recipient_id": one live
// edit per recipient and field. Field names hold no "/", so the first one
// ends the field.
std::string recipient_field_entity(std::string_view recipient_id, std::string_view field);

// The kind string the edit is stored under ("UpdateCardBody", …).
std::string_view edit_type_of(const QueuedEdit& edit);
// The stored payload.
std::string payload_of(const QueuedEdit& edit);
// The queue row of the edit for the entity: "serial_instance" for a unit's
// edit, "product" for a product's, "recipient" for a recipient field's, sent
// from its value or the store's (under recipient_field_entity, whatever
// `entity_id` says), and for a recipient's
// create (under its "Title"), "card" for the others. A product's or a unit's
// issue create goes under the id its payload names.
NewPendingEdit pending_row(std::string_view entity_id, const QueuedEdit& edit);
// A stored row's edit, read by the one JSON reader, so a member named twice
// fails it rather than sending the later value. Errors: "Invalid payload
// JSON: …" (a member given twice among them), "Unknown edit_type: {kind}",
// "{kind} payload missing {field}" (a required member of another type, and an
// issue number the one check refuses, count as missing, as a note's members
// do), and "{kind} payload: `{field}` is not …" for an "option_id" or a
// "customer_url" of another type, and for an id the one id check refuses.
std::expected<QueuedEdit, std::string> read_queued_edit(std::string_view edit_type, std::string_view payload);

// The unit entity id of the unit whose issue body this is; none when the body
// does not read.
std::optional<std::string> unit_entity_of_body(std::string_view body);

// The queue row of the unit's "UpdateUnitState" edit: its issue body with
// this state and card, {"body": …, "issue_number": …}, under the unit's
// entity id "product_id/serial_id".
NewPendingEdit unit_state_edit(std::string_view serial_id, std::string_view product_id, std::string_view state,
                               const std::optional<std::string>& assigned_card_id, std::int64_t issue_number);

// {"card_id", "content", ["issue_number"], ["note_rowid"]}. The row id ties
// the edit to its stored note, so the flusher marks exactly that note as
// posted and the card issue sync leaves it to the flusher.
std::string save_note_payload(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::optional<std::int64_t> note_rowid);

// The queue row of a note's "SaveNote" edit, under its card.
NewPendingEdit save_note_edit(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::int64_t note_rowid);

// What a "SaveNote" payload names: its note's row id when it carries one
// (older payloads do not), and its content. None when it does not read as a
// "SaveNote" edit.
struct SaveNoteTarget {
  std::optional<std::int64_t> note_rowid;
  std::optional<std::string> content;
};
std::optional<SaveNoteTarget> read_save_note_target(std::string_view payload);

}  // namespace mw::actions
