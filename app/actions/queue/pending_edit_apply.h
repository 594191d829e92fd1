#pragma once
// How each kind of queued edit reaches GitHub: the one apply that the first
// try and the flusher share. Whatever GitHub may already hold is looked for
// before a retry sends it again: a note among its author's comments, an item
// by its title, an issue by its mark.

#include <expected>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/core/write_failure.h"
#include "integrations/github/issues_client.h"
#include "service/db/repository.h"

namespace mw::actions {

using ApplyResult = std::expected<void, WriteFailure>;

// Applies one edit, as read from its row, to GitHub; writes nothing to the
// database but the issue numbers its creates store. A "SaveNote" edit tried
// before (`tried_before`: its row counts a failed attempt, which may have
// been ended at its deadline after GitHub took the comment) first reads the
// issue's note comments and counts as applied, without a post, when the
// issue shows the note by its author more often than the store holds it
// posted.
ApplyResult apply_queued_edit(const QueuedEdit& edit, bool tried_before, const github::GhIssuesClient& issues,
                              SqliteRepository& database);

}  // namespace mw::actions
