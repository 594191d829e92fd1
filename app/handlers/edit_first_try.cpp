#include "app/handlers/edit_first_try.h"

#include "app/actions/pending_edit_flusher.h"
#include "app/window/main_window.h"  // session.h holds the window by a weak handle
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {

std::expected<bool, std::string> try_edit_now(const WorkerContext& worker, std::int64_t edit_id) {
  github::SharedIssuesClient issues = worker_issues_client(worker);
  if (!issues || !*issues) issues = github::make_shared_issues_client();
  if (!issues) return std::unexpected("gh CLI not found: " + issues.error());
  return actions::try_queued_edit(*worker.database, **issues, edit_id);
}

void start_first_try(std::string name, std::function<void()> body) {
  // The edit stays queued whatever happens here: the flusher tries it later.
  if (!spawn_detached(name, std::move(body))) logf("[{}] Failed to start its worker; the edit stays queued", name);
}

}  // namespace mw
