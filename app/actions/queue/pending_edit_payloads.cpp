#include "app/actions/queue/pending_edit_payloads.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "integrations/github/issue_bodies.h"

namespace mw::actions {
namespace {

using nlohmann::json;

// nlohmann's objects keep their keys in byte order; compact output is one line.
std::string one_line(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A JSON integer that fits a signed 64-bit value; anything else is missing.
std::optional<std::int64_t> int_field(const json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return it->get<std::int64_t>();
}

std::optional<std::string> text_field(const json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

SaveNote note_of(const json& payload) {
  return SaveNote{.card_id = text_field(payload, "card_id"),
                  .content = text_field(payload, "content"),
                  .issue_number = int_field(payload, "issue_number"),
                  .note_rowid = int_field(payload, "note_rowid")};
}

// The issue edits: an issue number, then one text field.
template <typename Edit>
std::expected<QueuedEdit, std::string> issue_edit(const json& payload, std::string_view kind, const char* text_key,
                                                  std::string Edit::*text) {
  const auto number = int_field(payload, "issue_number");
  if (!number) return std::unexpected(fmt::format("{} payload missing issue_number", kind));
  auto value = text_field(payload, text_key);
  if (!value) return std::unexpected(fmt::format("{} payload missing {}", kind, text_key));
  Edit edit{.issue_number = *number};
  edit.*text = std::move(*value);
  return edit;
}

// The unit's edit: its issue body with this state and card.
UpdateUnitState unit_state(std::string_view serial_id, std::string_view product_id, std::string_view state,
                           const std::optional<std::string>& assigned_card_id, std::int64_t issue_number) {
  const github::ProductUnitIssueBody body{
      .serial_id = std::string(serial_id),
      .product_id = std::string(product_id),
      .state = std::string(state),
      .assigned_card_id = assigned_card_id,
  };
  return {.issue_number = issue_number, .body = github::wrap_json_block(github::unit_issue_json(body))};
}

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

std::expected<QueuedEdit, std::string> recipient_field_of(const json& payload) {
  UpdateRecipientField edit;
  for (const auto& [key, text] : {std::pair{"field", &edit.field}, std::pair{"project_id", &edit.project_id},
                                  std::pair{"recipient_id", &edit.recipient_id}, std::pair{"value", &edit.value}}) {
    auto found = text_field(payload, key);
    if (!found) return std::unexpected(fmt::format("{} payload missing {}", kUpdateRecipientField, key));
    *text = std::move(*found);
  }
  edit.option_id = text_field(payload, "option_id");
  return edit;
}

std::expected<QueuedEdit, std::string> recipient_create_of(const json& payload) {
  CreateRecipientItem edit;
  for (const auto& [key, text] : {std::pair{"name", &edit.name}, std::pair{"project_id", &edit.project_id}}) {
    auto found = text_field(payload, key);
    if (!found) return std::unexpected(fmt::format("{} payload missing {}", kCreateRecipientItem, key));
    *text = std::move(*found);
  }
  edit.customer_url = text_field(payload, "customer_url");
  return edit;
}

// The issue creates and the stored field sends: every key a text.
template <typename Edit, std::size_t N>
std::expected<QueuedEdit, std::string> create_of(const json& payload, std::string_view kind,
                                                 const std::pair<const char*, std::string Edit::*> (&keys)[N]) {
  Edit edit;
  for (const auto& [key, text] : keys) {
    auto found = text_field(payload, key);
    if (!found) return std::unexpected(fmt::format("{} payload missing {}", kind, key));
    edit.*text = std::move(*found);
  }
  return edit;
}

constexpr std::pair<const char*, std::string CreateProductIssue::*> kProductCreateKeys[] = {
    {"product_id", &CreateProductIssue::product_id}};
constexpr std::pair<const char*, std::string CreateUnitIssue::*> kUnitCreateKeys[] = {
    {"product_id", &CreateUnitIssue::product_id}, {"serial_id", &CreateUnitIssue::serial_id}};
constexpr std::pair<const char*, std::string SendRecipientField::*> kSendFieldKeys[] = {
    {"field", &SendRecipientField::field},
    {"project_id", &SendRecipientField::project_id},
    {"recipient_id", &SendRecipientField::recipient_id}};

}  // namespace

std::string recipient_field_entity(std::string_view recipient_id, std::string_view field) {
  std::string id(field);
  id += '/';
  id += recipient_id;
  return id;
}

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
                                 if (e.option_id) payload["option_id"] = *e.option_id;
                                 return one_line(payload);
                               },
                               [](const CreateRecipientItem& e) {
                                 json payload = {{"name", e.name}, {"project_id", e.project_id}};
                                 if (e.customer_url) payload["customer_url"] = *e.customer_url;
                                 return one_line(payload);
                               },
                               [](const CreateProductIssue& e) {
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
                                 json payload = json::object();
                                 if (e.card_id) payload["card_id"] = *e.card_id;
                                 if (e.content) payload["content"] = *e.content;
                                 if (e.issue_number) payload["issue_number"] = *e.issue_number;
                                 if (e.note_rowid) payload["note_rowid"] = *e.note_rowid;
                                 return one_line(payload);
                               }},
                    edit);
}

NewPendingEdit pending_row(std::string_view entity_id, const QueuedEdit& edit) {
  const bool unit = std::holds_alternative<UpdateUnitState>(edit);
  const bool product = std::holds_alternative<UpdateProductBody>(edit);
  if (const auto* field = std::get_if<UpdateRecipientField>(&edit)) {
    return {.entity_type = std::string(kRecipientEntity),
            .entity_id = recipient_field_entity(field->recipient_id, field->field),
            .edit_type = std::string(kUpdateRecipientField),
            .payload = payload_of(edit)};
  }
  if (const auto* field = std::get_if<SendRecipientField>(&edit)) {
    return {.entity_type = std::string(kRecipientEntity),
            .entity_id = recipient_field_entity(field->recipient_id, field->field),
            .edit_type = std::string(kSendRecipientField),
            .payload = payload_of(edit)};
  }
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
  if (const auto* create = std::get_if<CreateUnitIssue>(&edit)) {
    return {.entity_type = std::string(kUnitEntity),
            .entity_id = unit_entity_id(create->product_id, create->serial_id),
            .edit_type = std::string(kCreateUnitIssue),
            .payload = payload_of(edit)};
  }
  return {.entity_type = std::string(unit      ? kUnitEntity
                                     : product ? kProductEntity
                                               : kCardEntity),
          .entity_id = std::string(entity_id),
          .edit_type = std::string(edit_type_of(edit)),
          .payload = payload_of(edit)};
}

std::expected<QueuedEdit, std::string> read_queued_edit(std::string_view edit_type, std::string_view payload) {
  json value;
  try {
    value = json::parse(payload);
  } catch (const json::exception& e) {
    return std::unexpected(fmt::format("Invalid payload JSON: {}", e.what()));
  }
  if (edit_type == kSaveNote) return note_of(value);
  if (edit_type == kUpdateCardBody) return issue_edit(value, kUpdateCardBody, "body", &UpdateCardBody::body);
  if (edit_type == kUpdateCardTitle) return issue_edit(value, kUpdateCardTitle, "title", &UpdateCardTitle::title);
  if (edit_type == kUpdateUnitState) return issue_edit(value, kUpdateUnitState, "body", &UpdateUnitState::body);
  if (edit_type == kUpdateRecipientField) return recipient_field_of(value);
  if (edit_type == kCreateRecipientItem) return recipient_create_of(value);
  if (edit_type == kUpdateProductBody) return issue_edit(value, kUpdateProductBody, "body", &UpdateProductBody::body);
  if (edit_type == kCreateProductIssue) return create_of(value, kCreateProductIssue, kProductCreateKeys);
  if (edit_type == kCreateUnitIssue) return create_of(value, kCreateUnitIssue, kUnitCreateKeys);
  if (edit_type == kSendRecipientField) return create_of(value, kSendRecipientField, kSendFieldKeys);
  return std::unexpected(fmt::format("Unknown edit_type: {}", edit_type));
}

std::optional<std::string> unit_entity_of_body(std::string_view body) {
  auto unit = github::parse_unit_issue_body(std::string(body));
  if (!unit) return std::nullopt;
  return unit_entity_id(unit->product_id, unit->serial_id);
}

NewPendingEdit unit_state_edit(std::string_view serial_id, std::string_view product_id, std::string_view state,
                               const std::optional<std::string>& assigned_card_id, std::int64_t issue_number) {
  return pending_row(unit_entity_id(product_id, serial_id),
                     unit_state(serial_id, product_id, state, assigned_card_id, issue_number));
}

std::string unit_entity_id(std::string_view product_id, std::string_view serial_id) {
  std::string id(product_id);
  id += '/';
  id += serial_id;
  return id;
}

std::optional<std::string> unit_entity_of_payload(std::string_view payload) {
  const json value = json::parse(payload, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto body = text_field(value, "body");
  return body ? unit_entity_of_body(*body) : std::nullopt;
}

std::string save_note_payload(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::optional<std::int64_t> note_rowid) {
  return payload_of(SaveNote{.card_id = std::string(card_id),
                             .content = std::string(content),
                             .issue_number = issue_number,
                             .note_rowid = note_rowid});
}

NewPendingEdit save_note_edit(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::int64_t note_rowid) {
  return {std::string(kCardEntity), std::string(card_id), std::string(kSaveNote),
          save_note_payload(card_id, content, issue_number, note_rowid)};
}

std::optional<SaveNoteTarget> read_save_note_target(std::string_view payload) {
  const json value = json::parse(payload, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  SaveNote note = note_of(value);
  return SaveNoteTarget{.note_rowid = note.note_rowid, .content = std::move(note.content)};
}

}  // namespace mw::actions
