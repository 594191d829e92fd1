/*
 * Turns a user's field save into a stored value, a queued edit and a bumped revision within one
 * transaction, and later stops a slower project read from overwriting it. The read side works in
 * three steps: begin_recipient_read notes the state before the read, recipient_fields_to_keep
 * builds the set of protected fields when the result is stored, and keep_queued_fields copies
 * their stored values over the incoming row. Both sides meet on the ids of recipient_field_entity,
 * so queue and revisions must name a field the same way.
 */
#include "app/actions/recipient_field_edits.h"

#include <array>

#include <fmt/format.h>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/queue/queue_edits.h"
#include "app/core/recipient_fields.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {
namespace {

// The fields the user edits, each with its stored value (none for "Shopify
// Profile URL": the queued edit itself holds it until the project does); the
// Purpose's colour travels with it.
struct EditedField {
  std::string_view field;
  std::optional<std::string> Recipient::*value;
  // A second column saved and kept together with the value, such as purpose_color with the
  // Purpose; null when the field stands alone.
  std::optional<std::string> Recipient::*companion = nullptr;
};

// A name without a stored column gives a null value pointer, which both the save and the keep test
// before they use it.
EditedField edited(std::string_view name, std::optional<std::string> Recipient::*companion = nullptr) {
  const RecipientTextField* text = recipient_text_field(name);
  return {name, text ? text->stored : nullptr, companion};
}

// Made at start rather than at compile time: the sanitizers' null checks
// make the look-up in the field table no constant expression.
const std::array kEditedFields = {
    edited(kPurposeField, &Recipient::purpose_color),
    edited(kRxOdField),
    edited(kRxOsField),
    edited(kDiscordUsernameField),
    edited(kProfileUrlField),
};

// The fields a resolution derives from the Discord user name (discord_member.h):
// each is kept while its own send is queued or since it was stored, and
// wherever the name is kept, since a project read that shows the older name
// shows the older member too.
struct DerivedField {
  std::string_view field;
  std::optional<std::string> Recipient::*value;
};
constexpr std::string_view kDerivedFrom = kDiscordUsernameField;
const std::array kDerivedFields = {
    DerivedField{kDiscordUserIdField, &Recipient::discord_user_id},
    DerivedField{kAvatarHashField, &Recipient::avatar_hash},
    DerivedField{kAvatarGhShaField, &Recipient::avatar_gh_sha},
};

// Exact match on the name. The derived fields are not in this table, so a user save of the avatar
// hash, for one, is refused as not a recipient field.
const EditedField* edited_field(std::string_view name) {
  for (const EditedField& field : kEditedFields) {
    if (field.field == name) return &field;
  }
  return nullptr;
}

}  // namespace

// A field without a bound accepts a value of any length.
std::optional<std::string> recipient_field_refusal(std::string_view field, std::string_view value) {
  const bounds::FieldBound* bound = bounds::project_field(field);
  if (!bound || bounds::within(*bound, value)) return std::nullopt;
  return bounds::too_long(*bound);
}

std::expected<std::int64_t, std::string> save_recipient_field(SqliteRepository& database,
                                                              const RecipientFieldSave& save) {
  const EditedField* field = edited_field(save.field);
  if (!field) return std::unexpected(fmt::format("Field '{}' is not a recipient field", save.field));
  if (auto refused = recipient_field_refusal(save.field, save.value)) return std::unexpected(std::move(*refused));
  std::optional<std::string> failed;
  std::int64_t id = 0;
  // The callback returns nothing, so its own failures travel out in `failed`, while `committed`
  // tells of the transaction itself. The checks come before the first write, so a refusal leaves
  // the store and the queue as they were.
  auto committed = database.in_one_transaction([&] {
    auto read = database.get_recipient(save.recipient_id);
    if (!read) {
      failed = fmt::format("SQLite read error: {}", debug_form(read.error()));
      return;
    }
    if (!*read) {
      failed = fmt::format("Recipient '{}' not found in SQLite", save.recipient_id);
      return;
    }
    if (!(*read)->github_item_id) {
      failed = fmt::format("Recipient '{}' has no github_item_id", save.recipient_id);
      return;
    }
    if (save.project_id.empty()) {
      failed = "GitHub project not configured";
      return;
    }
    // The profile address has no column: only its edit is queued, and queued_profile_urls reads
    // the value back from there.
    if (field->value) {
      Recipient recipient = std::move(**read);
      // `->` binds tighter than `.*`, so this picks the member pointer first and then applies it
      // to the recipient. The rest of the row is written back as it was read.
      recipient.*field->value = save.value;
      if (field->companion && save.option) recipient.*field->companion = save.option->color;
      if (auto stored = database.upsert_recipient(recipient); !stored) {
        failed = fmt::format("SQLite write error: {}", debug_form(stored.error()));
        return;
      }
    }
    auto queued = queue_recipient_field_edit(
        database, UpdateRecipientField{.field = save.field,
                                       .option_id = save.option ? std::optional(save.option->id) : std::nullopt,
                                       .project_id = save.project_id,
                                       .recipient_id = save.recipient_id,
                                       .value = save.value});
    if (!queued) {
      failed = fmt::format("SQLite write error: {}", debug_form(queued.error()));
      return;
    }
    // Reached only after the value and its edit are written. The revision counted next lets a
    // project read already under way find this save even if its edit has left the queue by then.
    id = *queued;
    (void)count_user_save(database, RevisionKey::recipient_field(save.recipient_id, save.field), "[recipient-field]");
  });
  if (!committed) return std::unexpected(fmt::format("SQLite write error: {}", debug_form(committed.error())));
  if (failed) return std::unexpected(std::move(*failed));
  return id;
}

// Holds saves and sends alike, as both are queued under the same entity id.
std::unordered_set<std::string> queued_recipient_fields(SqliteRepository& database) {
  return database.entities_with_pending_edits(kRecipientEntity).value_or(std::unordered_set<std::string>{});
}

RecipientReadStart begin_recipient_read(SqliteRepository& database) {
  RecipientReadStart start;
  // The mark must come before the queue is read. A save between the two is then later than the
  // mark and is found by saved_after; in the opposite order it could miss both, and be overwritten
  // once its edit had landed.
  start.mark = begin_background_read(database, "[sync]");
  start.queued = queued_recipient_fields(database);
  // Taken now because an address lives only in its queued edit: if that lands during the read, the
  // queue no longer has it.
  start.profile_urls = queued_profile_urls(database);
  return start;
}

std::optional<std::unordered_set<std::string>> recipient_fields_to_keep(SqliteRepository& database,
                                                                        const RecipientReadStart& start) {
  std::unordered_set<std::string> keep = queued_recipient_fields(database);
  keep.insert(start.queued.begin(), start.queued.end());
  if (start.mark.revision == kNoRead.revision) return keep;
  auto saved = database.saved_after(RevisionKey::Kind::RecipientField, start.mark.revision);
  if (!saved) {
    logf("[sync] Cannot read which recipient fields were saved during the project read, so none is stored: {}",
         debug_form(saved.error()));
    return std::nullopt;
  }
  // Rebuilds the queue's entity id from the revision's recipient and field, so a field that is
  // both queued and saved appears once in the set.
  for (const RevisionKey& field : *saved) keep.insert(recipient_field_entity(field.id, field.part));
  return keep;
}

void keep_queued_fields(SqliteRepository& database, Recipient& row, const std::unordered_set<std::string>& queued) {
  if (queued.empty()) return;
  const auto kept = [&](std::string_view field) {
    return queued.contains(recipient_field_entity(row.recipient_id, field));
  };
  // Read at most once per row, on the first kept field. As success is remembered, a failed read
  // can only come before any field was changed, so the row is never left half restored.
  std::optional<Recipient> stored;
  // False when the stored recipient cannot be read: the row stays as read.
  const auto read_stored = [&] {
    if (stored) return true;
    auto read = database.get_recipient(row.recipient_id);
    if (!read || !*read) return false;
    stored = std::move(**read);
    return true;
  };
  for (const EditedField& field : kEditedFields) {
    if (!field.value || !kept(field.field)) continue;
    if (!read_stored()) return;
    row.*field.value = (*stored).*field.value;
    if (field.companion) row.*field.companion = (*stored).*field.companion;
  }
  // With the user name kept, all three derived fields are restored; with only the avatar hash
  // queued, that one alone is.
  const bool source_kept = kept(kDerivedFrom);
  for (const DerivedField& field : kDerivedFields) {
    if (!source_kept && !kept(field.field)) continue;
    if (!read_stored()) return;
    row.*field.value = (*stored).*field.value;
  }
}

std::unordered_map<std::string, std::string> queued_profile_urls(SqliteRepository& database) {
  std::unordered_map<std::string, std::string> urls;
  auto edits = database.list_pending_edits();
  if (!edits) return urls;
  // Oldest first: a later edit of the same recipient's field wins.
  for (const PendingEdit& row : *edits) {
    // Sends share the entity type but are passed over here: they carry no value of their own, as
    // they take it from the store when applied.
    if (row.entity_type != kRecipientEntity || row.edit_type != kUpdateRecipientField) continue;
    auto edit = read_queued_edit(row.edit_type, row.payload);
    const auto* field = edit ? std::get_if<UpdateRecipientField>(&*edit) : nullptr;
    if (field && field->field == kProfileUrlField) urls[field->recipient_id] = field->value;
  }
  return urls;
}

}  // namespace mw::actions
