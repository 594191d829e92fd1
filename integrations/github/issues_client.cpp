/*
 * Turns each issue operation into gh command lines, runs them, and reads the printed JSON or the
 * failure text back into typed results. Each gh call passes through the client's run_gh, which
 * judges whether a failed call may still have taken effect. Creates and links act on that
 * judgement: they mark a key before gh runs, clear it when the outcome is settled, and look on
 * GitHub before writing when the key is already marked. A create that succeeds leaves the last
 * clear to the caller, once the number is stored. Listings carry what was left out beside their
 * rows, so a caller that acts on something being absent has to ask whole() first.
 */
#include "integrations/github/issues_client.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <future>
#include <nlohmann/json.hpp>

#include "integrations/github/gh_error.h"
#include "integrations/github/gh_runner.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "integrations/http/json_read.h"
#include "integrations/http/listing.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::github {
namespace {

using nlohmann::json;

// Accepts only text that is a decimal number from first to last character: "123" gives 123, while
// "12a" stops at the "a" and is refused. "-1" and "+1" are refused too, since from_chars takes no
// sign for an unsigned type.
std::expected<uint64_t, std::string> parse_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Tested ahead of the general check, because an overflow also sets ec and would otherwise be
  // reported as an invalid digit.
  if (ec == std::errc::result_out_of_range)
    return std::unexpected(std::string("number too large to fit in target type"));
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(std::string("invalid digit found in string"));
  }
  return value;
}

// One `GhIssueRow` from an element of the `issue list` array: every named key
// present with a value of its type, null refused.
std::expected<GhIssueRow, std::string> read_issue_row(const json& element, size_t index) {
  if (!element.is_object()) return std::unexpected(fmt::format("element {}: expected an object", index));
  GhIssueRow row;
  const auto number = element.find("number");
  if (number == element.end()) return std::unexpected(fmt::format("element {}: missing field `number`", index));
  // The parser stores integers without a minus sign as unsigned, so -3, 7.0 and "7" all fail here
  // and the get below has nothing to convert.
  if (!number->is_number_unsigned()) {
    return std::unexpected(
        fmt::format("element {}: invalid type {} for `number`, expected u64", index, number->type_name()));
  }
  row.number = number->get<uint64_t>();
  // Stored as a signed 64-bit value: one past it would come back negative.
  if (!ids::is_issue_number(row.number)) {
    return std::unexpected(fmt::format("element {}: `number` is not an issue number", index));
  }
  // Each pair ties a key to a pointer into the local row, so one loop checks and fills all three
  // texts. The first bad key ends the read, and its name goes into the error.
  for (auto [key, field] : {std::pair{"title", &row.title}, {"body", &row.body}, {"url", &row.url}}) {
    const auto it = element.find(key);
    if (it == element.end()) return std::unexpected(fmt::format("element {}: missing field `{}`", index, key));
    if (!it->is_string()) {
      return std::unexpected(
          fmt::format("element {}: invalid type {} for `{}`, expected a string", index, it->type_name(), key));
    }
    *field = it->get<std::string>();
  }
  return row;
}

// What `issue list` is asked for at most, and what one page of a REST listing holds.
constexpr std::size_t kIssueListLimit = 1000;
constexpr http::ListCap kIssueListCaps[] = {{"", kIssueListLimit}};
constexpr std::size_t kRestPageRows = 100;
// One more than a page gives, so a page past it shows rather than being cut
// to look whole.
constexpr http::ListCap kRestPageCaps[] = {{"", kRestPageRows + 1}};

// The body has a bound of its own, apart from the one title and address share. Sub-issues are read
// without an address, so that caller leaves url at its default.
bool issue_texts_fit(std::string_view title, std::string_view body, std::string_view url = {}) {
  return http::fits({title, url}) && http::fits({body}, http::kMaxStoredBodyBytes);
}

void log_refused_issue(uint64_t number) {
  logf("[GhIssuesClient] Refusing issue #{}: a title or address over {} bytes, or a body over {}", number,
       http::kMaxStoredFieldBytes, http::kMaxStoredBodyBytes);
}

// Failures have two weights here. An element of the wrong shape fails the whole answer, and rows
// already read are dropped; a well-formed issue with an oversized text is only left out, and the
// listing says so.
std::expected<http::Listing<GhIssueRow>, std::string> read_issue_rows(std::string_view text) {
  // A named key given twice in one row is an error rather than the later value.
  auto value = http::parse_json(text, {.caps = kIssueListCaps});
  if (!value) return std::unexpected(std::move(value.error()));
  if (!value->is_array()) return std::unexpected(fmt::format("expected an array, found {}", value->type_name()));
  http::Listing<GhIssueRow> listing;
  listing.rows.reserve(value->size());
  for (size_t i = 0; i < value->size(); ++i) {
    auto row = read_issue_row((*value)[i], i);
    if (!row) return std::unexpected(row.error());
    if (!issue_texts_fit(row->title, row->body, row->url)) {
      log_refused_issue(row->number);
      listing.leave_out(fmt::format("refused issue #{}: a text past its bound", row->number));
      continue;
    }
    listing.rows.push_back(std::move(*row));
  }
  // gh stops at the limit it was given without saying whether more are open.
  if (value->size() >= kIssueListLimit) {
    // The test counts the elements received, not the rows kept: 1000 received with 3 refused
    // leaves 997 rows, and still counts as having hit the limit.
    listing.leave_out(fmt::format("stopped at {} issues, the most one listing reads", kIssueListLimit));
  }
  return listing;
}

// `gh api --paginate` prints one array per page, back to back; the pages are
// read in turn and joined, and a page past its size leaves the listing
// partial with what it held up to there.
std::expected<http::Listing<json>, std::string> read_paged_array(std::string_view text) {
  auto pages = http::parse_json_sequence(text, {.caps = kRestPageCaps});
  if (!pages) return std::unexpected(std::move(pages.error()));
  http::Listing<json> elements;
  for (std::size_t i = 0; i < pages->size(); ++i) {
    json& page = (*pages)[i];
    // A page that is no array fails the whole listing, and the rows joined from earlier pages go
    // with it.
    if (!page.is_array()) return std::unexpected(fmt::format("expected an array, found {}", page.type_name()));
    // A page of exactly 100 passes unremarked. One of 101 loses its last row and makes the listing
    // partial, and the loop still goes on to the pages after it.
    if (page.size() > kRestPageRows) {
      page.erase(page.begin() + static_cast<std::ptrdiff_t>(kRestPageRows), page.end());
      elements.leave_out(fmt::format("page {} held more than {} rows", i + 1, kRestPageRows));
    }
    for (auto& element : page) elements.rows.push_back(std::move(element));
  }
  return elements;
}

// The second number is the child's REST id, not its issue number. add_sub_issue and
// create_unit_sub_issue both build the key here, so a mark set by one is found by the other.
std::string link_key(uint64_t parent_number, uint64_t child_database_id) {
  return fmt::format("link:{}:{}", parent_number, child_database_id);
}

// Strict on the two integers and lenient on the texts: without a usable number and id the
// sub-issue could not be matched or linked, while an absent title or body becomes empty.
std::expected<SubIssue, std::string> read_sub_issue(const json& element) {
  if (!element.is_object()) return std::unexpected(fmt::format("expected an object, found {}", element.type_name()));
  SubIssue sub;
  auto number = http::issue_number_member(element, "number");
  if (!number) return std::unexpected(std::move(number.error()));
  if (!*number) return std::unexpected(std::string("`number` is not an issue number"));
  sub.number = static_cast<uint64_t>(**number);
  auto id = http::integer_member(element, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  // Must come before the cast, which would turn -1 into 18446744073709551615.
  if (!*id || **id <= 0) return std::unexpected(std::string("`id` is not a positive integer"));
  sub.id = static_cast<uint64_t>(**id);
  for (auto [key, field] : {std::pair{"title", &sub.title}, {"body", &sub.body}}) {
    auto value = http::text_member(element, key);
    if (!value) return std::unexpected(std::move(value.error()));
    *field = value->value_or("");
  }
  return sub;
}

}  // namespace

// Only the transport wording carries error.text. A kind without a case of its own would fall out
// of the switch and read as a transport error.
std::string to_string(const GhIssuesError& error) {
  switch (error.kind) {
    case GhIssuesError::Kind::Unauthorized:
      return "GitHub authentication failed";
    case GhIssuesError::Kind::NotFound:
      return "GitHub issue not found";
    case GhIssuesError::Kind::Transport:
      break;
  }
  return fmt::format("GitHub transport error: {}", error.text);
}

std::string debug_form(const GhIssuesError& error) { return debug_gh_error(error.kind, error.text); }

// Matches substrings in any letter case, so "HTTP 403: Forbidden" counts as an authentication
// failure.
bool is_auth_failure(std::string_view text) {
  const std::string lower = text::to_lower(text);
  return lower.contains("unauthorized") || lower.contains("forbidden") || lower.contains("authentication");
}

// The order decides: a text that mentions both "authentication" and "404" is Unauthorized. The two
// specific kinds drop the text, so whoever needs the wording afterwards must keep gh's own bytes,
// as run_gh does for is_refusal.
GhIssuesError classify_issues_error(std::string_view stderr_bytes) {
  std::string text = lossy(stderr_bytes);
  if (is_auth_failure(text)) return {GhIssuesError::Kind::Unauthorized, {}};
  if (text.contains("404") || text.contains("Could not resolve")) return {GhIssuesError::Kind::NotFound, {}};
  return GhIssuesError::transport(std::move(text));
}

bool is_refusal(const GhIssuesError& error, std::string_view stderr_bytes) {
  // Unauthorized and NotFound count as refusals whatever the text says, so the scan below runs for
  // transport errors alone.
  if (error.kind != GhIssuesError::Kind::Transport) return true;
  // gh names the status of a refused request as "HTTP 4xx".
  constexpr std::string_view kStatus = "HTTP 4";
  // Goes through every occurrence, since an earlier "HTTP 4" that is not a three-digit status must
  // not hide a real one further on.
  for (std::size_t at = stderr_bytes.find(kStatus); at != std::string_view::npos;
       at = stderr_bytes.find(kStatus, at + 1)) {
    const std::string_view rest = stderr_bytes.substr(at + kStatus.size());
    const auto digit = [&](std::size_t i) { return i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; };
    // Exactly two more digits must follow. "HTTP 422: ..." leaves "22: ..." and matches; "HTTP
    // 4000" has a third digit and does not; "HTTP 502" is not found by the search at all.
    if (digit(0) && digit(1) && !digit(2)) return true;
  }
  return false;
}

std::expected<GhIssuesClient, std::string> GhIssuesClient::create() {
  auto gh = require_gh_binary();
  if (!gh) return std::unexpected(std::move(gh.error()));
  return GhIssuesClient(std::move(*gh));
}

SharedIssuesClient make_shared_issues_client() {
  auto client = GhIssuesClient::create();
  if (!client) return std::unexpected(std::move(client.error()));
  return std::make_shared<const GhIssuesClient>(std::move(*client));
}

// The value is set before the future is handed out, so waiting on it returns at once. It is shared
// because a plain future gives its value only once, and several workers may ask. The promise can
// end here, as the future keeps the state alive.
FoundIssuesClient found_issues_client(SharedIssuesClient client) {
  std::promise<SharedIssuesClient> answered;
  answered.set_value(std::move(client));
  return answered.get_future().share();
}

GhIssuesClient::GhIssuesClient(std::string gh_path) : gh_path_(std::move(gh_path)) {}

std::string GhIssuesClient::repo_slug() const { return fmt::format("{}/{}", kRepoOwner, kRepoName); }

// A path relative to the API root, as `gh api` takes it. The sub-issue calls append "/sub_issues"
// to it.
std::string GhIssuesClient::issue_path(uint64_t number) const {
  return fmt::format("repos/{}/{}/issues/{}", kRepoOwner, kRepoName, number);
}

// Sorts the ending of gh three ways: no result at all, an unsuccessful exit, and success. Callers
// that copy the error unchanged pass outcome_unknown on with it, and the marking code relies on
// that flag.
GhIssuesResult<platform::ProcessResult> GhIssuesClient::run_gh(std::vector<std::string> args,
                                                               std::optional<std::string> input) const {
  // Has to be read before args is moved into the call below.
  const bool write = gh_call_kind(args) == remote::CallKind::Write;
  // The free run_gh is named with its namespace because the member of the same name hides it.
  auto run = input ? run_gh_with_input(gh_path_, std::move(args), std::move(*input))
                   : github::run_gh(gh_path_, std::move(args));
  if (!run) {
    // gh that could not be started sent nothing.
    GhIssuesError error = GhIssuesError::transport(std::move(run.error()));
    // Reads error.text, as run.error() has just been moved from. The call kind is not asked, so a
    // read that ran into its deadline gets the flag as well.
    error.outcome_unknown = is_deadline_error(error.text);
    return std::unexpected(std::move(error));
  }
  if (!run->success()) {
    GhIssuesError error = classify_issues_error(run->stderr_text);
    // Only a refusal says a write was not carried out: after a 5xx, a broken
    // connection or a kill (cut short at any point) GitHub may hold it.
    error.outcome_unknown = run->exit_code == -1 || (write && !is_refusal(error, run->stderr_text));
    return std::unexpected(std::move(error));
  }
  return std::move(*run);
}

GhIssuesResult<platform::ProcessResult> GhIssuesClient::run_with_body(std::vector<std::string> args,
                                                                      std::string body) const {
  args.insert(args.end(), {"--body-file", "-"});
  return run_gh(std::move(args), std::move(body));
}

GhIssuesResult<platform::ProcessResult> GhIssuesClient::run_with_input(std::vector<std::string> args,
                                                                       const json& request) const {
  args.insert(args.end(), {"--input", "-"});
  // The replace handler swaps bytes that are not valid UTF-8 for U+FFFD. With the default handler
  // dump would throw on them.
  return run_gh(std::move(args), request.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Succeeds only with both the number and the REST id in hand. The id normally comes from the
// create's own answer, with a second gh call as the fallback.
GhIssuesResult<CreatedIssue> GhIssuesClient::create_issue(std::string_view title, std::string_view body,
                                                          std::string_view label) const {
  // `issue create` takes a title only as an argument, which every account can
  // read, and titles carry recipients' names: the REST create reads the whole
  // issue from standard input instead.
  auto run = run_with_input({"api", fmt::format("repos/{}/{}/issues", kRepoOwner, kRepoName), "--method", "POST"},
                            {{"title", title}, {"body", body}, {"labels", json::array({label})}});
  // The flag stays as run_gh judged it here; the failures further down force it to true.
  if (!run) return std::unexpected(run.error());
  // From here on gh has made the issue: a failure leaves it on GitHub.
  const auto unknown = [](std::string text) {
    GhIssuesError error = GhIssuesError::transport(text);
    error.outcome_unknown = true;
    return std::unexpected(std::move(error));
  };
  auto answer = http::parse_json(lossy(run->stdout_text));
  if (!answer) return unknown(fmt::format("Failed to parse the created issue: {}", answer.error()));
  // An answer that is no object also yields end(), so the next test covers it together with a
  // missing number.
  const auto number = answer->is_object() ? answer->find("number") : answer->end();
  if (number == answer->end() || !number->is_number_unsigned() || !ids::is_issue_number(number->get<uint64_t>())) {
    return unknown("Failed to parse the created issue: no issue number");
  }
  CreatedIssue issue;
  issue.number = number->get<uint64_t>();
  issue.title = std::string(title);
  issue.body = std::string(body);
  // An answer without an address is no failure: url simply stays empty.
  if (const auto url = answer->find("html_url"); url != answer->end() && url->is_string()) {
    issue.url = url->get<std::string>();
  }
  if (const auto id = answer->find("id"); id != answer->end() && id->is_number_unsigned()) {
    issue.database_id = id->get<uint64_t>();
    return issue;
  }
  auto id = issue_database_id(issue.number);
  if (!id) {
    // The lookup can fail with the flag unset, for example on an id that does not parse. Left so,
    // create_issue_once would clear the mark, and the next attempt would make a second issue.
    id.error().outcome_unknown = true;
    return std::unexpected(std::move(id.error()));
  }
  issue.database_id = *id;
  return issue;
}

std::string product_issue_key(std::string_view product_id) { return fmt::format("product:{}", product_id); }

std::string unit_issue_key(uint64_t parent_number, std::string_view product_id, std::string_view serial_id) {
  return fmt::format("unit:{}:{}:{}", parent_number, product_id, serial_id);
}

// An unmarked key goes straight to the create. A marked one has three ways on: a match is taken,
// no match in a whole listing leads to a create, and anything less certain returns an error with
// the mark untouched.
GhIssuesResult<CreatedIssue> GhIssuesClient::create_issue_once(
    std::string_view key, std::string_view title, std::string_view body, std::string_view label,
    const std::function<bool(const GhIssueRow&)>& made_earlier) const {
  if (is_unsure(key)) {
    auto open = list_issues(label);
    if (!open) return std::unexpected(std::move(open.error()));
    const auto found = std::ranges::find_if(open->rows, made_earlier);
    // Only absence needs a whole listing. A match found in a partial one is good enough and is
    // taken below.
    if (found == open->rows.end() && !open->whole()) {
      // The earlier issue may be among those the listing left out: making
      // another could make it twice, so the key waits for a whole listing.
      logf("[GhIssuesClient] Not creating {} {}: the open issues were not all read: {}", label, log_id(key),
           http::left_out_summary(open->left_out));
      return std::unexpected(GhIssuesError::transport(
          fmt::format("open {} issues not read whole: {}", label, http::left_out_summary(open->left_out))));
    }
    if (found != open->rows.end()) {
      // Listing rows carry no REST id, so taking an issue costs one more read. If that fails the
      // mark stays, and the next attempt searches again.
      auto id = issue_database_id(found->number);
      if (!id) return std::unexpected(std::move(id.error()));
      logf("[GhIssuesClient] Taking {} issue #{}: made by an earlier create that got no answer", label, found->number);
      return CreatedIssue{.url = found->url,
                          .number = found->number,
                          .database_id = *id,
                          .adopted = true,
                          .title = found->title,
                          .body = found->body,
                          .mark = std::string(key)};
    }
  }
  // Marked before gh runs: a quit while it hangs leaves the mark for the next
  // start. Cleared here when the answer says no issue was made; an issue made
  // keeps it until the caller has stored its number.
  mark_unsure(key);
  auto issue = create_issue(title, body, label);
  // Of the three endings, only a failure with a known outcome clears the mark. An unknown one
  // matches neither branch and leaves the key marked for the next attempt.
  if (issue)
    issue->mark = std::string(key);
  else if (!issue.error().outcome_unknown)
    clear_unsure(key);
  return issue;
}

GhIssuesResult<CreatedIssue> GhIssuesClient::create_product_issue(std::string_view title, std::string_view body) const {
  const auto product = parse_product_issue_body(body);
  // The title stands in for the product id only when the body does not parse, so that the create
  // still has a key to be marked under.
  const std::string key = product ? product_issue_key(product->product_id) : fmt::format("product:{}", title);
  // Compares the ids inside the bodies, not the titles, so an issue renamed since is still
  // recognised. When this body did not parse there is no id to compare, and no row is accepted.
  return create_issue_once(key, title, body, kProductLabel, [&](const GhIssueRow& row) {
    const auto found = parse_product_issue_body(row.body);
    return product && found && found->product_id == product->product_id;
  });
}

// The body travels on standard input, so the arguments hold only the number and the repository.
GhIssuesResult<void> GhIssuesClient::update_issue_body(uint64_t number, std::string_view body) const {
  auto run = run_with_body({"issue", "edit", std::to_string(number), "--repo", repo_slug()}, std::string(body));
  if (!run) return std::unexpected(run.error());
  return {};
}

// The request names the title alone, and GitHub leaves the fields a PATCH does not name as they
// are.
GhIssuesResult<void> GhIssuesClient::update_issue_title(uint64_t number, std::string_view title) const {
  // `issue edit` takes a title only as an argument, which every account can
  // read, and titles carry recipients' names: the REST edit reads it from
  // standard input instead.
  auto run = run_with_input({"api", issue_path(number), "--method", "PATCH"}, {{"title", title}});
  if (!run) return std::unexpected(run.error());
  return {};
}

// No mark is kept for comments. After an unknown outcome the caller decides what to do, as another
// call posts another comment.
GhIssuesResult<void> GhIssuesClient::add_comment(uint64_t number, std::string_view body) const {
  auto run = run_with_body({"issue", "comment", std::to_string(number), "--repo", repo_slug()}, std::string(body));
  if (!run) return std::unexpected(run.error());
  return {};
}

GhIssuesResult<http::Listing<RemoteNote>> GhIssuesClient::list_issue_comments(uint64_t number) const {
  auto run =
      run_gh({"issue", "view", std::to_string(number), "--repo", repo_slug(), "--comments", "--json", "comments"});
  if (!run) return std::unexpected(run.error());
  return parse_remote_notes(run->stdout_text);
}

GhIssuesResult<http::Listing<GhIssueRow>> GhIssuesClient::list_issues(std::string_view label) const {
  // The names after --json must include every key read_issue_row requires; without one of them the
  // first element would fail the whole listing.
  auto run = run_gh({"issue", "list", "--repo", repo_slug(), "--label", std::string(label), "--state", "open",
                     "--limit", std::to_string(kIssueListLimit), "--json", "number,title,body,url"});
  if (!run) return std::unexpected(run.error());
  auto rows = read_issue_rows(lossy(run->stdout_text));
  if (!rows) {
    return std::unexpected(
        GhIssuesError::transport(fmt::format("Failed to parse list_issues response: {}", rows.error())));
  }
  return std::move(*rows);
}

// The REST id is a different number from the issue number, and it is the one add_sub_issue
// expects.
GhIssuesResult<uint64_t> GhIssuesClient::issue_database_id(uint64_t number) const {
  auto run = run_gh({"api", issue_path(number), "--jq", ".id"});
  if (!run) return std::unexpected(run.error());
  const std::string out = lossy(run->stdout_text);
  // gh ends its output with a newline, which parse_u64 would refuse as an invalid digit.
  const std::string_view trimmed = text::trim(out);
  auto id = parse_u64(trimmed);
  if (!id) {
    return std::unexpected(
        GhIssuesError::transport(fmt::format("Failed to parse database_id '{}': {}", trimmed, id.error())));
  }
  return *id;
}

GhIssuesResult<void> GhIssuesClient::add_sub_issue(uint64_t parent_number, uint64_t child_database_id) const {
  const std::string key = link_key(parent_number, child_database_id);
  if (is_unsure(key)) {
    auto subs = list_sub_issues(parent_number);
    if (!subs) return std::unexpected(std::move(subs.error()));
    // Compared by REST id, since the key and the post below use that and not the child's issue
    // number.
    if (std::ranges::find(subs->rows, child_database_id, &SubIssue::id) != subs->rows.end()) {
      // The earlier post did arrive, so the question is settled and nothing is sent.
      clear_unsure(key);
      return {};
    }
    // Reached only when the child was not seen. A partial listing that does hold it has already
    // returned above.
    if (!subs->whole()) {
      logf("[GhIssuesClient] Not linking {}: the sub-issues of #{} were not all read: {}", key, parent_number,
           http::left_out_summary(subs->left_out));
      return std::unexpected(GhIssuesError::transport(
          fmt::format("sub-issues of #{} not read whole: {}", parent_number, http::left_out_summary(subs->left_out))));
    }
  }
  // Marked for the time the post runs, as a create is.
  mark_unsure(key);
  // -F only for the integer we produced ourselves: GitHub wants a number here.
  auto run = run_gh({"api", issue_path(parent_number) + "/sub_issues", "--method", "POST", "-F",
                     fmt::format("sub_issue_id={}", child_database_id)});
  // A link made and a link refused both settle the matter. Unlike a create, a link gives the
  // caller nothing to store, so the mark can go at once.
  if (run || !run.error().outcome_unknown) clear_unsure(key);
  if (!run) return std::unexpected(run.error());
  return {};
}

GhIssuesResult<http::Listing<SubIssue>> GhIssuesClient::list_sub_issues(uint64_t parent_number) const {
  auto run = run_gh({"api", issue_path(parent_number) + "/sub_issues", "--paginate"});
  if (!run) return std::unexpected(run.error());
  auto elements = read_paged_array(lossy(run->stdout_text));
  if (!elements) {
    return std::unexpected(
        GhIssuesError::transport(fmt::format("Failed to parse subissues response: {}", elements.error())));
  }
  // Starts from the gaps found while joining pages, so whole() answers for those and for the
  // sub-issues refused below.
  http::Listing<SubIssue> subs{.rows = {}, .left_out = std::move(elements->left_out)};
  subs.rows.reserve(elements->rows.size());
  for (std::size_t i = 0; i < elements->rows.size(); ++i) {
    auto sub = read_sub_issue(elements->rows[i]);
    // One bad element is left out here, where list_issues would fail altogether. add_sub_issue can
    // then still find its child among the rest, and the index in the message counts across all
    // pages.
    if (!sub) {
      logf("[GhIssuesClient] Refusing sub-issue {} of #{}: {}", i, parent_number, sub.error());
      subs.leave_out(fmt::format("refused sub-issue {}: {}", i, sub.error()));
      continue;
    }
    if (!issue_texts_fit(sub->title, sub->body)) {
      log_refused_issue(sub->number);
      subs.leave_out(fmt::format("refused issue #{}: a text past its bound", sub->number));
      continue;
    }
    subs.rows.push_back(std::move(*sub));
  }
  return subs;
}

// Runs two guarded writes in turn, the create under the unit's key and the link under the pair's
// key, so an attempt that stopped between them can be taken up again from where it ended.
GhIssuesResult<CreatedIssue> GhIssuesClient::create_unit_sub_issue(uint64_t parent_number, std::string_view title,
                                                                   std::string_view body) const {
  const auto unit = parse_unit_issue_body(body);
  const std::string key = unit ? unit_issue_key(parent_number, unit->product_id, unit->serial_id)
                               : fmt::format("unit:{}:{}", parent_number, title);
  // An earlier issue is recognised by the product and serial in its body. A body that does not
  // parse matches no row.
  auto issue = create_issue_once(key, title, body, kProductUnitLabel, [&](const GhIssueRow& row) {
    const auto found = parse_unit_issue_body(row.body);
    return unit && found && found->product_id == unit->product_id && found->serial_id == unit->serial_id;
  });
  if (!issue) return issue;
  // A unit issue found again may or may not have been linked before.
  if (issue->adopted) mark_unsure(link_key(parent_number, issue->database_id));
  // The error returned is the link's own, so its outcome_unknown speaks of the link and not of the
  // create, which succeeded.
  if (auto linked = add_sub_issue(parent_number, issue->database_id); !linked) {
    logf("[GhIssuesClient] Failed to link unit issue #{} as subissue of #{}: {}", issue->number, parent_number,
         to_string(linked.error()));
    // The issue exists and its mark is still set: the next attempt for this
    // unit takes and links it.
    return std::unexpected(linked.error());
  }
  return issue;
}

namespace {

// One comment read whole: a note, none for a comment that is no note, or why
// it was refused.
std::expected<std::optional<RemoteNote>, std::string> read_comment(const json& comment) {
  // The members are all read before any is judged, so that a refusal can name the comment even
  // when another field is at fault.
  auto id = http::text_member(comment, "id");
  const std::string name = id && *id ? log_id(**id) : std::string("without an id");
  auto body = http::text_member(comment, "body");
  auto date = http::text_member(comment, "createdAt");
  auto author_object = http::object_member(comment, "author");
  if (!id || !body || !date || !author_object) {
    // Reports the first failed member in the order id, body, date, author. The last branch relies
    // on the condition above: if the other three are good, the author must be the one that failed.
    const auto& why = !id ? id.error() : !body ? body.error() : !date ? date.error() : author_object.error();
    return std::unexpected(fmt::format("comment {}: {}", name, why));
  }
  // Begins as a success without a value, so a comment with no author object passes with an empty
  // login instead of being refused.
  std::expected<std::optional<std::string>, std::string> author = std::optional<std::string>();
  if (*author_object) author = http::text_member(**author_object, "login");
  if (!author) return std::unexpected(fmt::format("comment {}: author {}", name, author.error()));
  std::string body_text = body->value_or("");
  std::string date_text = date->value_or("");
  std::string author_text = author->value_or("");
  // Checked before the text is parsed as a note, so an oversized comment counts as left out
  // whether or not it is a note.
  if (!http::fits({date_text, author_text}) || !http::fits({body_text}, http::kMaxStoredBodyBytes)) {
    logf("[GhIssuesClient] Refusing comment {}: a date or author over {} bytes, or a body over {}", name,
         http::kMaxStoredFieldBytes, http::kMaxStoredBodyBytes);
    return std::unexpected(fmt::format("comment {}: a field over its bound", name));
  }
  auto content = parse_note_comment(body_text);
  // A success without a value: the caller skips the comment, and the listing stays whole.
  if (!content) return std::optional<RemoteNote>();
  return RemoteNote{
      .note_date = std::move(date_text), .content = std::move(*content), .author = std::move(author_text)};
}

}  // namespace

GhIssuesResult<http::Listing<RemoteNote>> parse_remote_notes(std::string_view json_bytes) {
  auto value = http::parse_json(json_bytes);
  if (!value) return std::unexpected(GhIssuesError::transport(fmt::format("JSON parse failed: {}", value.error())));
  auto comments = http::array_member(*value, "comments");
  // A `comments` of the wrong type and a missing one both fail the call, so neither can pass for
  // an issue without notes.
  if (!comments || !*comments) {
    return std::unexpected(GhIssuesError::transport(fmt::format(
        "Malformed comments listing: {}", comments ? std::string("`comments` is missing") : comments.error())));
  }
  http::Listing<RemoteNote> notes;
  for (const json& comment : **comments) {
    auto read = read_comment(comment);
    // Three results are told apart: a refusal makes the listing partial, a note becomes a row, and
    // an ordinary comment leaves no trace.
    if (!read) {
      notes.leave_out(std::move(read.error()));
    } else if (*read) {
      notes.rows.push_back(std::move(**read));
    }
  }
  return notes;
}

}  // namespace mw::github
