#pragma once
// GitHub issues of the program's repository through gh: create and edit
// issues, post and read note comments, list labelled issues, and link and list
// sub-issues. Blocking, without retry; read-only after construction, so any
// number of threads (sync, flusher, note workers, handlers) may share one.

#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/github/gh_error.h"
#include "integrations/http/listing.h"
#include "platform/debug_form.h"
#include "platform/process.h"

namespace mw::github {

// The error of every issue operation.
struct GhIssuesError {
  using Kind = GhErrorKind;
  Kind kind = Kind::Transport;
  std::string text;  // Transport only; a peer's text cut by peer_text_excerpt
  // The write may have reached GitHub all the same: it was ended at its
  // deadline or killed, gh's answer was anything but a refusal (a 5xx, a
  // broken connection), or it failed after GitHub had taken the write. Not
  // part of the diagnostic form.
  bool outcome_unknown = false;

  static GhIssuesError transport(std::string_view text) { return {Kind::Transport, peer_text_excerpt(text)}; }

  bool operator==(const GhIssuesError&) const = default;
};

// "GitHub authentication failed", "GitHub issue not found",
// "GitHub transport error: {}".
std::string to_string(const GhIssuesError& error);
// `Unauthorized`, `NotFound` or `Transport("...")`.
std::string debug_form(const GhIssuesError& error);

// The GitHub reading of gh's standard error after an unsuccessful exit.
GhIssuesError classify_issues_error(std::string_view stderr_bytes);
// True when the lower-cased text mentions "unauthorized", "forbidden" or
// "authentication".
bool is_auth_failure(std::string_view text);
// True when gh's failed answer says GitHub refused the request, so nothing
// was made: an authentication failure, a missing repository or issue, or any
// other "HTTP 4xx" status.
bool is_refusal(const GhIssuesError& error, std::string_view stderr_bytes);

// A new issue: its address as GitHub gave it, its number and its REST id
// (needed to link it as a sub-issue).
struct CreatedIssue {
  std::string url;
  uint64_t number = 0;
  uint64_t database_id = 0;
  // Made by an earlier create that got no answer, found and taken instead of
  // making another.
  bool adopted = false;
  // What the issue holds: the title and body this create sent, or, for an
  // issue taken, those an earlier create left on it. A save made while the
  // create ran is told apart from what GitHub got by these.
  std::string title;
  std::string body;
  // The unsure mark (see unsure_writes.h) a create through
  // `create_issue_once` leaves set: the caller clears it once the number is
  // stored, so a quit between gh's answer and the store leaves the mark, and
  // the next attempt takes this issue instead of making another.
  std::string mark;
};

// The keys the creates of a product's and a unit's issue are marked under
// (unsure_writes.h): "product:{product_id}", "unit:{parent}:{product}:{serial}".
// Whoever stores the number of such an issue, found in a listing as well as
// made, clears the create's mark by them.
std::string product_issue_key(std::string_view product_id);
std::string unit_issue_key(uint64_t parent_number, std::string_view product_id, std::string_view serial_id);

// One open issue of a label, as `issue list` reads it.
struct GhIssueRow {
  uint64_t number = 0;
  std::string title;
  std::string body;
  std::string url;
};

// One sub-issue of a parent, read whole: its number and id as GitHub's
// integers, a missing or null title or body as empty.
struct SubIssue {
  uint64_t number = 0;
  uint64_t id = 0;
  std::string title;
  std::string body;
};

// A note read back from an issue comment: date as GitHub gives it, note
// text without its markup, and the author's login.
struct RemoteNote {
  std::string note_date;
  std::string content;
  std::string author;
};

template <class T>
using GhIssuesResult = std::expected<T, GhIssuesError>;

// The issues client of the program's repository; holds only the gh path, so
// one instance serves every thread that shares it.
class GhIssuesClient {
 public:
  // Finds gh; the error text says it was not found.
  static std::expected<GhIssuesClient, std::string> create();
  explicit GhIssuesClient(std::string gh_path);

  // "Harbrook/lumet-dispatch".
  std::string repo_slug() const;
  const std::string& gh_path() const { return gh_path_; }

  // Sent as a REST create whose title, body and label gh reads from its
  // standard input. A failure that is no refusal (see `is_refusal`), and one
  // after gh took the create (no number in the answer, or the id not read),
  // is an unknown outcome: the issue may exist.
  GhIssuesResult<CreatedIssue> create_issue(std::string_view title, std::string_view body,
                                            std::string_view label) const;
  // `create_issue` for the thing `key` names ("card:{id}", "product:{id}",
  // ...). When an earlier create for the same key, in this run or one
  // before it (see unsure_writes.h), ended with an unknown outcome (anything
  // but a refusal) or did not end at all, the open issues of the label are
  // read first, and the first one `made_earlier` accepts is taken (`adopted`)
  // instead of making another; a failed read, or one not whole that finds
  // none, makes nothing and keeps the key for the next attempt. An issue made
  // or taken keeps the key marked until the caller clears `mark`.
  GhIssuesResult<CreatedIssue> create_issue_once(std::string_view key, std::string_view title, std::string_view body,
                                                 std::string_view label,
                                                 const std::function<bool(const GhIssueRow&)>& made_earlier) const;
  // A "mw-product" issue through `create_issue_once`, keyed by the product
  // id its body carries: a product issue whose create got no answer is not
  // made twice.
  GhIssuesResult<CreatedIssue> create_product_issue(std::string_view title, std::string_view body) const;
  GhIssuesResult<void> update_issue_body(uint64_t number, std::string_view body) const;
  GhIssuesResult<void> update_issue_title(uint64_t number, std::string_view title) const;
  GhIssuesResult<void> add_comment(uint64_t number, std::string_view body) const;
  // The issue's notes; a listing that is not whole says what it left out.
  GhIssuesResult<http::Listing<RemoteNote>> list_issue_comments(uint64_t number) const;
  // Open issues only, at most 1000. Not whole when an issue was refused for a
  // text past its bound, or when 1000 came back: gh stops there, and more may
  // be open. An element of the wrong type fails the whole call.
  GhIssuesResult<http::Listing<GhIssueRow>> list_issues(std::string_view label) const;
  GhIssuesResult<uint64_t> issue_database_id(uint64_t number) const;
  // After a link that ended with an unknown outcome, the next link of the
  // same pair reads the parent's sub-issues first and posts nothing when the
  // child is among them, nor when a listing that is not whole lacks it (the
  // link may be among what it left out; the mark waits for a whole one).
  GhIssuesResult<void> add_sub_issue(uint64_t parent_number, uint64_t child_database_id) const;
  // Every page of the parent's sub-issues. Not whole when a sub-issue was
  // refused (of another shape, or a text past its bound) or a page held more
  // than the 100 a page gives.
  GhIssuesResult<http::Listing<SubIssue>> list_sub_issues(uint64_t parent_number) const;
  // Creates a "mw-product-unit" issue and links it under the parent; a failed
  // link is logged and returned although the new issue exists. Both steps are
  // kept from being made twice: an earlier attempt for the same unit (serial
  // and product of the body) whose create got no answer, or whose link
  // failed, left an issue that the next attempt finds among the unit issues
  // and links (when not linked yet) instead of creating another. The unit's
  // mark stays set until the caller stores the number and clears `mark`.
  GhIssuesResult<CreatedIssue> create_unit_sub_issue(uint64_t parent_number, std::string_view title,
                                                     std::string_view body) const;

 private:
  GhIssuesResult<platform::ProcessResult> run_gh(std::vector<std::string> args,
                                                 std::optional<std::string> input = std::nullopt) const;
  // Runs gh with `args` followed by "--body-file -", the body on its
  // standard input.
  GhIssuesResult<platform::ProcessResult> run_with_body(std::vector<std::string> args, std::string body) const;
  // Runs gh with `args` followed by "--input -", `request` as JSON on its
  // standard input.
  GhIssuesResult<platform::ProcessResult> run_with_input(std::vector<std::string> args,
                                                         const nlohmann::json& request) const;
  std::string issue_path(uint64_t number) const;

  std::string gh_path_;
};

// One issues client made once (gh looked for once) and shared by every
// thread that files issues for one live client, or why gh was not found.
using SharedIssuesClient = std::expected<std::shared_ptr<const GhIssuesClient>, std::string>;
SharedIssuesClient make_shared_issues_client();
// The issues client a live client's gh probe looks for: workers that file
// issues wait on it, so one started before the probe answered neither looks
// for gh itself nor fails for want of it. The UI thread never waits on it.
using FoundIssuesClient = std::shared_future<SharedIssuesClient>;
// A probe that has answered already, with `client`.
FoundIssuesClient found_issues_client(SharedIssuesClient client);

// The notes among an issue's comments, as `issue view --json comments` prints
// them. An answer without a list of comments fails. A comment that is no
// object, holds a field of another type, or a date, author or body past the
// stored bounds is left out, and the listing is then not whole; a comment
// that is no note is no row of it.
GhIssuesResult<http::Listing<RemoteNote>> parse_remote_notes(std::string_view json_bytes);

}  // namespace mw::github
