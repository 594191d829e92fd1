/*
 * Turns a typed queued edit into a queue row with a one-line JSON payload, and turns a stored kind
 * string and payload back into the same typed value. On the way out, `pending_row` settles the
 * entity type and id while `payload_of` writes the members. On the way in, `read_queued_edit`
 * parses once, picks a reader by kind, and that reader checks members before it fills the edit.
 * The two directions meet only in the key names, so a key changed in `payload_of` must change in
 * its reader or key table too. Read failures come back as text in `std::expected`, and nothing is
 * kept between calls.
 */
#include "app/actions/queue/pending_edit_payloads.h"

#include <nlohmann/json.hpp>

#include <utility>

#include <fmt/format.h>

#include "integrations/github/issue_bodies.h"
#include "platform/ids.h"
#include "platform/json_read.h"

namespace mw::actions {
namespace {

using nlohmann::json;

// nlohmann's objects keep their keys in byte order; compact output is one line.
std::string one_line(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The members of a payload, read by the one reader's typed reads. A key that
// must be there counts as missing when it holds another type (a number for a
// text, a text or a fraction for an issue number, or a number the one
// issue-number check refuses): the edit fails either way. A key that may be
// left out is refused when it holds another type, since reading it as absent
// would change what the edit does (an option given as a number would become
// a text write). An id the one id check refuses fails the edit as well.
using Member = std::expected<std::optional<std::string>, std::string>;

// For a member that is there but cannot be used, with the reason; `missing` below gives only the
// key, as in "UpdateCardTitle payload missing title".
std::string refused(std::string_view kind, std::string_view why) { return fmt::format("{} payload: {}", kind, why); }
std::string missing(std::string_view kind, std::string_view key) {
  return fmt::format("{} payload missing {}", kind, key);
}

// Folds a refused number and an absent key into one empty result. Callers cannot tell the two
// apart: `issue_edit` fails on it, while `note_of` just leaves the number out.
std::optional<std::int64_t> issue_number_of(const json& payload) {
  auto number = platform::issue_number_member(payload, "issue_number");
  return number ? *number : std::nullopt;
}

// How a member of a payload is read: as a text, or as an id.
enum class As { text, id };

// A key that must be there.
std::expected<std::string, std::string> required(const json& payload, std::string_view kind, std::string_view key,
                                                 As as = As::text) {
  // Read as a text even when an id is wanted, so a member of another type is reported as missing
  // and only a text that fails the id check is reported as "is not an id".
  Member member = platform::text_member(payload, key);
  // The outer test catches a refused read, the inner one an absent key. Emptiness is not tested
  // here.
  if (!member || !*member) return std::unexpected(missing(kind, key));
  if (as == As::id && !ids::is_usable_id(**member))
    return std::unexpected(refused(kind, fmt::format("`{}` is not an id", key)));
  return std::move(**member);
}

// A key that may be left out.
std::expected<std::optional<std::string>, std::string> optional(const json& payload, std::string_view kind,
                                                                std::string_view key, As as = As::text) {
  // Unlike `required`, an id goes through the id read itself, whose error text ends up in the
  // message. An absent key is a success holding an empty optional, so callers must test both
  // layers.
  Member member = as == As::id ? platform::id_member(payload, key) : platform::text_member(payload, key);
  if (!member) return std::unexpected(refused(kind, member.error()));
  return std::move(*member);
}

// A note's members count as missing when they hold another type: the
// flusher then takes the card's issue, or fails for want of a content, and
// matches an older note by its content.
SaveNote note_of(const json& payload) {
  // Drops the reader's error, which is why reading a note cannot fail on a member.
  const auto text = [&](const char* key) {
    auto member = platform::text_member(payload, key);
    return member ? *member : std::nullopt;
  };
  // Takes the plain integer read, since the issue-number check is meant for issue numbers and not
  // for row ids.
  auto rowid = platform::integer_member(payload, "note_rowid");
  return SaveNote{.card_id = text("card_id"),
                  .content = text("content"),
                  .issue_number = issue_number_of(payload),
                  .note_rowid = rowid ? *rowid : std::nullopt};
}

// The issue edits: an issue number, then one text field.
template <typename Edit>
std::expected<QueuedEdit, std::string> issue_edit(const json& payload, std::string_view kind, const char* text_key,
                                                  std::string Edit::*text) {
  // The number is looked at before the text, so `{}` under "UpdateCardTitle" reports
  // "issue_number" as missing and says nothing of "title".
  const auto number = issue_number_of(payload);
  if (!number) return std::unexpected(missing(kind, "issue_number"));
  auto value = required(payload, kind, text_key);
  if (!value) return std::unexpected(std::move(value.error()));
  // The text starts empty and is filled through the member pointer, which is also what tells the
  // template which edit type to build. One function can so serve "body" and "title" edits alike.
  Edit edit{.issue_number = *number};
  edit.*text = std::move(*value);
  return edit;
}

// The unit's edit: its issue body with this state and card.
UpdateUnitState unit_state(std::string_view serial_id, std::string_view product_id, std::string_view state,
                           const std::optional<std::string>& assigned_card_id, std::int64_t issue_number) {
  // The product id and serial live on only inside this body text; `UpdateUnitState` has no members
  // for them. `unit_entity_of_body` gets them back by parsing that text.
  const github::ProductUnitIssueBody body{
      .serial_id = std::string(serial_id),
      .product_id = std::string(product_id),
      .state = std::string(state),
      .assigned_card_id = assigned_card_id,
  };
  return {.issue_number = issue_number, .body = github::wrap_json_block(github::unit_issue_json(body))};
}

// Joins the call operators of several lambdas into one visitor. The visits below have no
// catch-all, so a kind added to `QueuedEdit` without its own lambda does not compile.
template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// One row of a key table: the JSON key, the check its value must pass, and the member that
// receives it.
template <typename Edit>
struct Key {
  const char* name;
  As as;
  std::string Edit::*field;
};

// Every key there and read as its kind.
template <typename Edit, std::size_t N>
std::expected<Edit, std::string> fields_of(const json& payload, std::string_view kind, const Key<Edit> (&keys)[N]) {
  // Filled in table order and given up at the first key that fails, so the table's order decides
  // which problem is reported. A half-filled edit never leaves this function.
  Edit edit;
  for (const Key<Edit>& key : keys) {
    auto found = required(payload, kind, key.name, key.as);
    if (!found) return std::unexpected(std::move(found.error()));
    edit.*key.field = std::move(*found);
  }
  return edit;
}

// The recipient is named by its key, the name its card shows, so it is read
// as a text; the project and the option are the project's ids.
constexpr Key<UpdateRecipientField> kRecipientFieldKeys[] = {
    {"field", As::text, &UpdateRecipientField::field},
    {"project_id", As::id, &UpdateRecipientField::project_id},
    {"recipient_id", As::text, &UpdateRecipientField::recipient_id},
    {"value", As::text, &UpdateRecipientField::value}};
// The name is a plain text, so it is spared the id check that "project_id" must pass.
constexpr Key<CreateRecipientItem> kRecipientCreateKeys[] = {{"name", As::text, &CreateRecipientItem::name},
                                                             {"project_id", As::id, &CreateRecipientItem::project_id}};
constexpr Key<CreateProductIssue> kProductCreateKeys[] = {{"product_id", As::id, &CreateProductIssue::product_id}};
// The serial is read as a text, so one that the id check would refuse still reads; the product id
// must pass that check.
constexpr Key<CreateUnitIssue> kUnitCreateKeys[] = {{"product_id", As::id, &CreateUnitIssue::product_id},
                                                    {"serial_id", As::text, &CreateUnitIssue::serial_id}};
// Holds no "value" key, because this edit carries only where the value goes and not the value.
constexpr Key<SendRecipientField> kSendFieldKeys[] = {{"field", As::text, &SendRecipientField::field},
                                                      {"project_id", As::id, &SendRecipientField::project_id},
                                                      {"recipient_id", As::text, &SendRecipientField::recipient_id}};

// An edit with a key it may leave out.
template <typename Edit>
std::expected<QueuedEdit, std::string> with_optional(std::expected<Edit, std::string> edit, const json& payload,
                                                     std::string_view kind, const char* key, As as,
                                                     std::optional<std::string> Edit::*field) {
  // Takes the whole result of `fields_of`, so an error in a required key is passed on before the
  // optional key is looked at. With "field" absent and "option_id" a number, the message is about
  // "field".
  if (!edit) return std::unexpected(std::move(edit.error()));
  auto member = optional(payload, kind, key, as);
  if (!member) return std::unexpected(std::move(member.error()));
  (*edit).*field = std::move(*member);
  // The explicit move matters: `*edit` is not a plain local name, so without it the strings would
  // be copied into the variant.
  return std::move(*edit);
}

}  // namespace

// The parameters come in the opposite order to the result: recipient "A/B" and field "Title" give
// "Title/A/B", which still splits rightly at its first "/". Both are string views, so swapped
// arguments would compile.
std::string recipient_field_entity(std::string_view recipient_id, std::string_view field) {
  std::string id(field);
  id += '/';
  id += recipient_id;
  return id;
}

// The views returned point at the kind constants and not into `edit`, so they stay valid after the
// edit is gone.
std::string_view edit_type_of(const QueuedEdit& edit) {
  return std::visit(
      Overloaded{[](const UpdateCardBody&) { return kUpdateCardBody; },
                 [](const UpdateCardTitle&) { return kUpdateCardTitle; },
                 [](const UpdateUnitState&) { return kUpdateUnitState; }, [](const SaveNote&) { return kSaveNote; },
                 [](const UpdateProductBody&) { return kUpdateProductBody; },
                 [](const UpdateRecipientField&) { return kUpdateRecipientField; },
                 [](const CreateRecipientItem&) { return kCreateRecipientItem; },
                 [](const CreateProductIssue&) { return kCreateProductIssue; },
                 [](const CreateUnitIssue&) { return kCreateUnitIssue; },
                 [](const SendRecipientField&) { return kSendRecipientField; }},
      edit);
}

// The order in which members are listed here does not affect the stored bytes, since the object
// sorts its keys. Members that may be empty are added one by one afterwards.
std::string payload_of(const QueuedEdit& edit) {
  return std::visit(Overloaded{[](const UpdateCardBody& e) {
                                 return one_line({{"body", e.body}, {"issue_number", e.issue_number}});
                               },
                               [](const UpdateCardTitle& e) {
                                 return one_line({{"issue_number", e.issue_number}, {"title", e.title}});
                               },
                               [](const UpdateUnitState& e) {
                                 return one_line({{"body", e.body}, {"issue_number", e.issue_number}});
                               },
                               [](const UpdateProductBody& e) {
                                 return one_line({{"body", e.body}, {"issue_number", e.issue_number}});
                               },
                               [](const UpdateRecipientField& e) {
                                 json payload = {{"field", e.field},
                                                 {"project_id", e.project_id},
                                                 {"recipient_id", e.recipient_id},
                                                 {"value", e.value}};
                                 // An unset option leaves the key out altogether, which `optional`
                                 // reads back as absent. The same goes for "customer_url" below.
                                 if (e.option_id) payload["option_id"] = *e.option_id;
                                 return one_line(payload);
                               },
                               [](const CreateRecipientItem& e) {
                                 json payload = {{"name", e.name}, {"project_id", e.project_id}};
                                 if (e.customer_url) payload["customer_url"] = *e.customer_url;
                                 return one_line(payload);
                               },
                               [](const CreateProductIssue& e) {
                                 // The doubled braces make an object and not an array: the library
                                 // turns a list into an object when each element is a pair that
                                 // starts with a string.
                                 return one_line({{"product_id", e.product_id}});
                               },
                               [](const CreateUnitIssue& e) {
                                 return one_line({{"product_id", e.product_id}, {"serial_id", e.serial_id}});
                               },
                               [](const SendRecipientField& e) {
                                 json payload = {{"field", e.field}, {"project_id", e.project_id}};
                                 payload["recipient_id"] = e.recipient_id;
                                 return one_line(payload);
                               },
                               [](const SaveNote& e) {
                                 // Starts as an object on purpose. A note with no members is then
                                 // stored as "{}"; a default value would be stored as "null",
                                 // which `read_queued_edit` refuses as no object.
                                 json payload = json::object();
                                 if (e.card_id) payload["card_id"] = *e.card_id;
                                 if (e.content) payload["content"] = *e.content;
                                 if (e.issue_number) payload["issue_number"] = *e.issue_number;
                                 if (e.note_rowid) payload["note_rowid"] = *e.note_rowid;
                                 return one_line(payload);
                               }},
                    edit);
}

// `entity_id` is used only by the last return. The recipient edits and the issue creates take
// their id from their own members, so their callers may pass an empty one.
NewPendingEdit pending_row(std::string_view entity_id, const QueuedEdit& edit) {
  const bool unit = std::holds_alternative<UpdateUnitState>(edit);
  const bool product = std::holds_alternative<UpdateProductBody>(edit);
  if (const auto* field = std::get_if<UpdateRecipientField>(&edit)) {
    return {.entity_type = std::string(kRecipientEntity),
            .entity_id = recipient_field_entity(field->recipient_id, field->field),
            .edit_type = std::string(kUpdateRecipientField),
            .payload = payload_of(edit)};
  }
  // Shares its entity id with `UpdateRecipientField` for the same recipient and field; only the
  // edit type tells the two rows apart.
  if (const auto* field = std::get_if<SendRecipientField>(&edit)) {
    return {.entity_type = std::string(kRecipientEntity),
            .entity_id = recipient_field_entity(field->recipient_id, field->field),
            .edit_type = std::string(kSendRecipientField),
            .payload = payload_of(edit)};
  }
  // The name stands in for the recipient id, so creating "Ann" is stored under "Title/Ann".
  if (const auto* create = std::get_if<CreateRecipientItem>(&edit)) {
    return {.entity_type = std::string(kRecipientEntity),
            .entity_id = recipient_field_entity(create->name, "Title"),
            .edit_type = std::string(kCreateRecipientItem),
            .payload = payload_of(edit)};
  }
  if (const auto* create = std::get_if<CreateProductIssue>(&edit)) {
    return {.entity_type = std::string(kProductEntity),
            .entity_id = create->product_id,
            .edit_type = std::string(kCreateProductIssue),
            .payload = payload_of(edit)};
  }
  // Built by the same function as the id of a unit's state edits. `queue_unit_state_edits` depends
  // on that match when it looks for a create that is already queued.
  if (const auto* create = std::get_if<CreateUnitIssue>(&edit)) {
    return {.entity_type = std::string(kUnitEntity),
            .entity_id = unit_entity_id(create->product_id, create->serial_id),
            .edit_type = std::string(kCreateUnitIssue),
            .payload = payload_of(edit)};
  }
  // Every kind without a branch above lands here, and one that is neither a unit nor a product is
  // filed under the card entity. A new kind for another entity needs its own branch.
  return {.entity_type = std::string(unit      ? kUnitEntity
                                     : product ? kProductEntity
                                               : kCardEntity),
          .entity_id = std::string(entity_id),
          .edit_type = std::string(edit_type_of(edit)),
          .payload = payload_of(edit)};
}

// The JSON is checked before the kind, so a broken payload of an unknown kind gives the JSON
// error.
std::expected<QueuedEdit, std::string> read_queued_edit(std::string_view edit_type, std::string_view payload) {
  auto read = platform::parse_json(payload);
  if (!read) return std::unexpected(fmt::format("Invalid payload JSON: {}", read.error()));
  const json& value = *read;
  // Well-formed JSON can still be an array or a number: "[]" gives "Invalid payload JSON: array is
  // no object".
  if (!value.is_object())
    return std::unexpected(fmt::format("Invalid payload JSON: {} is no object", value.type_name()));
  // Succeeds for any object: "{}" gives a note with all its members empty.
  if (edit_type == kSaveNote) return note_of(value);
  if (edit_type == kUpdateCardBody) return issue_edit(value, kUpdateCardBody, "body", &UpdateCardBody::body);
  if (edit_type == kUpdateCardTitle) return issue_edit(value, kUpdateCardTitle, "title", &UpdateCardTitle::title);
  if (edit_type == kUpdateUnitState) return issue_edit(value, kUpdateUnitState, "body", &UpdateUnitState::body);
  // The required keys are read first and the optional one is laid over the result. Both calls are
  // given the same kind, which appears in their messages.
  if (edit_type == kUpdateRecipientField) {
    return with_optional(fields_of(value, kUpdateRecipientField, kRecipientFieldKeys), value, kUpdateRecipientField,
                         "option_id", As::id, &UpdateRecipientField::option_id);
  }
  if (edit_type == kCreateRecipientItem) {
    return with_optional(fields_of(value, kCreateRecipientItem, kRecipientCreateKeys), value, kCreateRecipientItem,
                         "customer_url", As::text, &CreateRecipientItem::customer_url);
  }
  if (edit_type == kUpdateProductBody) return issue_edit(value, kUpdateProductBody, "body", &UpdateProductBody::body);
  if (edit_type == kCreateProductIssue) return fields_of(value, kCreateProductIssue, kProductCreateKeys);
  if (edit_type == kCreateUnitIssue) return fields_of(value, kCreateUnitIssue, kUnitCreateKeys);
  if (edit_type == kSendRecipientField) return fields_of(value, kSendRecipientField, kSendFieldKeys);
  // Kinds are compared byte for byte, so a difference in letter case alone ends here.
  return std::unexpected(fmt::format("Unknown edit_type: {}", edit_type));
}

// The id comes from what the body says about itself, whatever entity id the queue row is stored
// under.
std::optional<std::string> unit_entity_of_body(std::string_view body) {
  auto unit = github::parse_unit_issue_body(std::string(body));
  if (!unit) return std::nullopt;
  return unit_entity_id(unit->product_id, unit->serial_id);
}

NewPendingEdit unit_state_edit(std::string_view serial_id, std::string_view product_id, std::string_view state,
                               const std::optional<std::string>& assigned_card_id, std::int64_t issue_number) {
  // The entity id is made here because `pending_row` has no product id or serial to read from an
  // `UpdateUnitState`.
  return pending_row(unit_entity_id(product_id, serial_id),
                     unit_state(serial_id, product_id, state, assigned_card_id, issue_number));
}

// The product id goes first so that a serial may hold "/": "p1" and "s/2" give "p1/s/2". Both
// arguments are string views, so a swap would compile.
std::string unit_entity_id(std::string_view product_id, std::string_view serial_id) {
  std::string id(product_id);
  id += '/';
  id += serial_id;
  return id;
}

// Two layers are undone: the payload's JSON gives the "body" text, and that text is parsed as an
// issue body. The edit's kind is not looked at, so the caller has to know it.
std::optional<std::string> unit_entity_of_payload(std::string_view payload) {
  const auto value = platform::parse_json(payload);
  if (!value) return std::nullopt;
  const auto body = platform::text_member(*value, "body");
  return body && *body ? unit_entity_of_body(**body) : std::nullopt;
}

// The card id and content are written even when empty; only the issue number and row id can be
// left out.
std::string save_note_payload(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::optional<std::int64_t> note_rowid) {
  return payload_of(SaveNote{.card_id = std::string(card_id),
                             .content = std::string(content),
                             .issue_number = issue_number,
                             .note_rowid = note_rowid});
}

// Takes the row id as a plain integer, so an edit made here carries one. The members are set by
// position, and all four are strings: entity type, entity id, edit type, payload.
NewPendingEdit save_note_edit(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::int64_t note_rowid) {
  return {std::string(kCardEntity), std::string(card_id), std::string(kSaveNote),
          save_note_payload(card_id, content, issue_number, note_rowid)};
}

// Does not check the kind. Any object gives a target, possibly with both members empty, so callers
// must first pick out the "SaveNote" rows, as `queue_stranded_notes` does.
std::optional<SaveNoteTarget> read_save_note_target(std::string_view payload) {
  const auto value = platform::parse_json(payload);
  if (!value || !value->is_object()) return std::nullopt;
  SaveNote note = note_of(*value);
  return SaveNoteTarget{.note_rowid = note.note_rowid, .content = std::move(note.content)};
}

}  // namespace mw::actions
