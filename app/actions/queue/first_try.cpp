/*
 * Applies one queued edit right away through try_queued_edit, either on the calling thread or on a
 * detached worker that wraps the same call.
 */
#include "app/actions/queue/first_try.h"

#include "app/actions/queue/pending_edit_flusher.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw::actions {

TryResult first_try(SqliteRepository& database, const github::FoundIssuesClient& issues, std::int64_t edit_id) {
  // A default FoundIssuesClient has no result to wait for, and calling get on it would be invalid,
  // so an empty client stands in and leads to the lookup below.
  github::SharedIssuesClient client = issues.valid() ? issues.get() : github::SharedIssuesClient();
  if (!client || !*client) client = github::make_shared_issues_client();
  if (!client) return std::unexpected(local_failure(WriteStep::no_gh, "gh CLI not found: ", client.error()));
  return try_queued_edit(database, **client, edit_id);
}

void start_first_try(std::string name, std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                     std::int64_t edit_id, std::function<void(const TryResult&)> on_tried) {
  // The worker outlives this call, so it owns its captures, including a share of the database.
  const bool started = spawn_detached(
      name, [database = std::move(database), issues = std::move(issues), edit_id, on_tried = std::move(on_tried)] {
        const TryResult tried = first_try(*database, issues, edit_id);
        if (on_tried) on_tried(tried);
      });
  // The edit stays queued whatever happens here: the flusher tries it later.
  if (!started) logf("[{}] Failed to start its worker; the edit stays queued", name);
}

}  // namespace mw::actions
