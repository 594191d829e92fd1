#pragma once
// The user's saves of a recipient's project fields (the sidebar's Purpose,
// "Vision Rx - OD", "Vision Rx - OS" and Discord user name, the picker's
// "Shopify Profile URL"): the value goes
// into the stored recipient and its "UpdateRecipientField" edit into the
// queue in one transaction, one live edit per recipient and field, so the
// last save wins in the store and on GitHub whatever GitHub answers meanwhile.
// The project ingest keeps a field whose edit is queued, or was queued or
// saved after the read it stores began (each save bumps the field's
// revision, write_guard.h), and keeps the values derived from the Discord
// user name (its id, avatar hash and avatar file hash) wherever it keeps the
// name: a read that shows the older name shows the older member too.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/write_guard.h"
#include "integrations/github/project_client.h"
#include "service/db/records.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

struct RecipientFieldSave {
  std::string recipient_id;
  std::string field;  // the project field's name
  std::string value;
  // For the single-select "Purpose": the option chosen, with its colour.
  std::optional<github::ProjectFieldOption> option;
  std::string project_id;  // the project's node id
};

// Why `value` cannot be saved to the project field `field`: it is past the
// field's bound (bounds::project_field), for which the project read would
// refuse the recipient's item on every sync. The message names the field
// in the user's words; none when the value fits.
std::optional<std::string> recipient_field_refusal(std::string_view field, std::string_view value);

// Stores the value and queues its edit, written as tried: its first try
// follows at once (try_queued_edit), and a failure there waits out the
// flusher's back-off. The edit's id, or why nothing was saved (the words of
// recipient_field_refusal for a value past its bound, "Recipient
// '{}' not found in SQLite", "Recipient '{}' has no github_item_id", "GitHub
// project not configured", a store error). Any thread.
std::expected<std::int64_t, std::string> save_recipient_field(SqliteRepository& database,
                                                              const RecipientFieldSave& save);

// The "Shopify Profile URL" of each recipient whose edit of it is queued:
// the project read shows the older one (or none) until the edit lands.
std::unordered_map<std::string, std::string> queued_profile_urls(SqliteRepository& database);

// The ids recipient_field_entity gives for the fields with live queued edits.
std::unordered_set<std::string> queued_recipient_fields(SqliteRepository& database);

// What a project read may not show, taken just before it begins: the fields
// queued then (an edit that lands during the read may land after GitHub was
// asked), the picker's queued profile addresses, and the store's revision
// mark, after which every field save counts as made during the read. The
// default is a read that keeps only what is queued when its values are
// stored.
struct RecipientReadStart {
  ReadMark mark = kNoRead;
  std::unordered_set<std::string> queued;
  std::unordered_map<std::string, std::string> profile_urls;
};
RecipientReadStart begin_recipient_read(SqliteRepository& database);

// The fields (as queued_recipient_fields names them) whose stored value a
// read begun at `start` keeps: queued when it began or now, or saved since.
// Called in the transaction that stores the read, so a save lands before it,
// and is seen, or after it. None, logged, when the saves since cannot be
// read: then the read stores no recipient.
std::optional<std::unordered_set<std::string>> recipient_fields_to_keep(SqliteRepository& database,
                                                                        const RecipientReadStart& start);

// Puts the stored values of `row`'s fields whose edits are queued (`queued`,
// as queued_recipient_fields or recipient_fields_to_keep gives) back on the
// row the ingest is about to store, with the Discord member's fields when the
// user name is among them; the stored recipient is read only when it has
// such a field.
void keep_queued_fields(SqliteRepository& database, Recipient& row, const std::unordered_set<std::string>& queued);

}  // namespace mw::actions
