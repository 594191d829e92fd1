#pragma once
// What a failed write to GitHub says, as a value: the step it failed at,
// whether GitHub may have acted all the same, and the failed call's error.
// The queued edits' apply, the recipient write-backs and their first tries
// hand it back, so a caller picks its log line or toast by the step and
// decides on a retry's look by the flag, never by reading a message.

#include <string>
#include <string_view>

#include "integrations/github/issues_client.h"
#include "integrations/github/project_client.h"

namespace mw {

enum class WriteStep {
  store,          // the local store could not be read or written
  payload,        // the queued row does not read as an edit
  no_gh,          // no gh to send it with
  not_ready,      // what the write needs is not there yet (an issue, a project item, the project)
  look,           // the look at GitHub before a retry
  github_write,   // a comment, an issue's body or title, an issue create
  item_create,    // a recipient's project item
  field_lookup,   // the id of a project field
  field_missing,  // the project has no such field (or option)
  field_write,    // a project field's value
};

struct WriteFailure {
  WriteStep step = WriteStep::store;
  // False only where GitHub was not reached or refused in a way that says
  // nothing was made (unauthorised, not found); a failure after a write was
  // sent (a 502, a deadline) may have left it done.
  bool github_may_have_acted = false;
  // What the step's log lines put before the detail: texts that live as long
  // as the program.
  std::string_view words;
  std::string detail;  // the failed call's error, in its debug form

  // The step's words and the detail: the text a log line shows.
  std::string message() const { return std::string(words) + detail; }
  bool operator==(const WriteFailure&) const = default;
};

// A failure before GitHub was asked.
WriteFailure local_failure(WriteStep step, std::string_view words, std::string detail);
// A failed gh call at `step`: GitHub may have acted unless it refused the
// call as unauthorised or not found.
WriteFailure gh_failure(WriteStep step, std::string_view words, const github::GhIssuesError& error);
WriteFailure gh_failure(WriteStep step, std::string_view words, const github::GhCliError& error);

}  // namespace mw
