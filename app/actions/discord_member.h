#pragma once
// The values a Discord resolution derives from the user name the user saved
// (the member's id, avatar hash and avatar file hash): stored under that
// name's guard and sent to the project as queued edits of what the store
// holds when they go out, never straight from the worker that resolved them.
// So a resolution answered after a newer save stores nothing, and the newer
// save's values, stored last, are what GitHub ends with, however long an
// older write takes. The project read keeps them as it keeps the name
// (recipient_field_edits.h). Any thread; the first tries block on gh.

#include <functional>
#include <string>

#include "app/remote/discord_avatars.h"
#include "integrations/github/issues_client.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// Whose member a resolution stores: the recipient, the project its item is
// in, the saved name's guard (taken by the save, guard_row_from_now) and the
// gh the first tries of the sends use (first_try's).
struct DiscordMemberTarget {
  std::string recipient_id;
  std::string project_id;
  std::function<bool(SqliteRepository&)> name_still_saved;
  github::FoundIssuesClient issues;
};

// The store resolve_discord_user writes through. Its `store`, in one
// transaction and only while the name is still saved: each value on the
// stored recipient, the field's revision counted (a project read begun
// before keeps it), and a "SendRecipientField" edit queued for each value
// that is present (a cleared one leaves the project's); then each edit's
// first try, whose failure is logged as "[discord] GH write-back {field}
// failed (non-fatal): {}" and leaves it to the flusher. A store failure is
// "SQLite update {field}: {error}". `database` must outlive the store.
MemberStore discord_member_store(SqliteRepository& database, DiscordMemberTarget target);

// The avatar fill's guard (sync_avatars_from_branch), its mark taken now,
// before the fill reads the recipients; a name saved since is logged under
// `tag` as kept.
NameUnchanged guard_discord_names_from_now(SqliteRepository& database, std::string tag);

}  // namespace mw::actions
