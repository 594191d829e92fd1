/*
 * Stores the values derived from a recipient's Discord name and passes them on to the project,
 * provided the name they came from is still the saved one. discord_member_store bundles that check
 * and the store step into two callbacks over one shared target. A store call runs in two phases: a
 * transaction writes the columns, counts revisions and queues the sends, and after the commit each
 * send gets its first try. guard_discord_names_from_now builds a similar name check from a mark of
 * the store's revisions.
 */
#include "app/actions/discord_member.h"

#include <fmt/format.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/actions/queue/first_try.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/write_guard.h"
#include "app/core/recipient_fields.h"
#include "platform/debug_form.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {
namespace {

constexpr std::string_view kTag = "[discord]";

using Setter = DbResult<void> (SqliteRepository::*)(std::string_view, const std::optional<std::string>&);

// The stored column of each derived field, written exactly: an absent value
// clears it.
Setter setter_of(std::string_view field) {
  // Each derived field needs its line here; a field without one gives null, which
  // store_member_values reports as an error.
  if (field == kDiscordUserIdField) return &SqliteRepository::set_recipient_discord_user_id;
  if (field == kAvatarHashField) return &SqliteRepository::set_recipient_avatar_hash;
  if (field == kAvatarGhShaField) return &SqliteRepository::set_recipient_avatar_gh_sha;
  return nullptr;
}

struct QueuedSend {
  std::int64_t id;
  std::string field;
};

// Gives true when the values were stored, false when the name was replaced in the meantime, and an
// error text when the store failed or a field is unknown.
std::expected<bool, std::string> store_member_values(SqliteRepository& database, const DiscordMemberTarget& target,
                                                     std::span<const DerivedValue> values) {
  std::optional<std::string> failed;
  bool superseded = false;
  std::vector<QueuedSend> sends;
  // Names a field for the commit's error text, as a failed commit belongs to no single value;
  // "recipient" stands in when there are no values.
  const std::string_view first = values.empty() ? std::string_view("recipient") : values.front().field;
  const auto committed = database.in_one_transaction([&] {
    // Asked inside the transaction, so that the answer still holds when the writes below are made.
    if (!target.name_still_saved(database)) {
      superseded = true;
      return;
    }
    for (const DerivedValue& value : values) {
      const Setter setter = setter_of(value.field);
      if (!setter) {
        failed = fmt::format("Field '{}' is not derived from the Discord user name", value.field);
        return;
      }
      if (auto stored = (database.*setter)(target.recipient_id, value.value); !stored) {
        failed = fmt::format("SQLite update {}: {}", value.field, debug_form(stored.error()));
        return;
      }
      // A project read begun before this store shows the older value.
      (void)count_user_save(database, RevisionKey::recipient_field(target.recipient_id, std::string(value.field)),
                            kTag);
      // Comes after the revision count, so clearing a field also protects it from an older project
      // read, though nothing is sent.
      if (!value.value) continue;
      // The edit names the field and the recipient but carries no value, so a later store of the
      // same field is not undone by an older edit.
      auto queued = queue_recipient_field_send(
          database,
          {.field = std::string(value.field), .project_id = target.project_id, .recipient_id = target.recipient_id});
      if (!queued) {
        failed = fmt::format("SQLite update {}: {}", value.field, debug_form(queued.error()));
        return;
      }
      // The ids are collected here and tried only after the commit, because a first try blocks on
      // gh and would hold the transaction open.
      sends.push_back({*queued, std::string(value.field)});
    }
  });
  if (!committed) return std::unexpected(fmt::format("SQLite update {}: {}", first, debug_form(committed.error())));
  if (failed) return std::unexpected(std::move(*failed));
  if (superseded) return false;
  // The project only mirrors what the store holds: a failed send is logged,
  // the resolution goes on, and the flusher sends it later.
  for (const QueuedSend& send : sends) {
    if (auto tried = first_try(database, target.issues, send.id); !tried)
      logf("{} GH write-back {} failed (non-fatal): {}", kTag, send.field, tried.error().message());
  }
  return true;
}

}  // namespace

MemberStore discord_member_store(SqliteRepository& database, DiscordMemberTarget target) {
  // Both callbacks share this one target, so it lives as long as either of them, however often
  // they are copied.
  auto shared = std::make_shared<const DiscordMemberTarget>(std::move(target));
  return {
      .still_saved = [&database, shared] { return shared->name_still_saved(database); },
      .store = [&database, shared](
                   std::span<const DerivedValue> values) { return store_member_values(database, *shared, values); },
  };
}

NameUnchanged guard_discord_names_from_now(SqliteRepository& database, std::string tag) {
  // Taken when the guard is made, not when it is asked: a name saved between the two counts as
  // changed. A mark taken inside the lambda would miss it.
  const ReadMark mark = begin_background_read(database, tag);
  return [mark, tag = std::move(tag)](SqliteRepository& store, std::string_view recipient_id) {
    return unchanged_since(
        store, mark, RevisionKey::recipient_field(std::string(recipient_id), std::string(kDiscordUsernameField)), tag);
  };
}

}  // namespace mw::actions
