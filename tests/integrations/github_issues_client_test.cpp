/*
 * Drives `GhIssuesClient` against a fake `gh` program that answers by rules and records what it
 * was given. A rule matches on the first arguments of a command; one marked `.times = 1` answers
 * once and then gives way to the next that matches, so the order in which rules are added is the
 * order of the answers. The early tests pin commands, error kinds and how listings are read. The
 * later ones follow writes whose outcome is unknown: the write is marked, and its retry reads a
 * listing before it posts again. Those marks and the test deadlines are set through free
 * functions, not through the client, so tests that change them have to mind what earlier steps
 * left.
 */
#include "integrations/github/issues_client.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <thread>

#include "integrations/github/issue_bodies.h"
#include "integrations/http/deadlines.h"
#include "integrations/http/listing.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using Args = std::vector<std::string>;
using Kind = GhIssuesError::Kind;

// The argument is the program to run. The bare name here is answered by the fixture's fake, and
// one test further down passes a path that does not exist to make the start itself fail.
struct IssuesClient : GhFixture {
  GhIssuesClient client{"gh"};
};

// Titles carry recipients' names: the whole issue reaches gh on its standard
// input, never its command line, which every account can read, nor a file.
TEST_F(IssuesClient, CreateIssuePassesTheIssueOnStandardInputOnly) {
  gh.ok(test::kIssueCreate, test::created_issue(42, 123));
  const std::string body = render_card_issue_body({.card_id = "#1", .recipient_key = "Z\u00fcrich \u2603"});

  // With `gh api`, a field value that begins with `@` can name a file to read. Sent inside the
  // JSON on standard input, this title stays plain text.
  auto created = client.create_issue("@/etc/hostname", body, kCardLabel);
  ASSERT_TRUE(created) << debug_form(created.error());
  EXPECT_EQ(created->url, "https://github.com/Harbrook/lumet-dispatch/issues/42");
  EXPECT_EQ(created->number, 42u);
  EXPECT_EQ(created->database_id, 123u);

  const auto calls = gh.calls();
  // The answer already holds the database id, so no second call is made to ask for it.
  ASSERT_EQ(calls.size(), 1u);
  // The arguments are compared as a whole, so a title or body slipping onto the command line would
  // fail here.
  Args want = test::kIssueCreate;
  want.insert(want.end(), {"--input", "-"});
  EXPECT_EQ(calls[0].args, want);
  EXPECT_EQ(nlohmann::json::parse(handed_input(calls[0])),
            (nlohmann::json{{"title", "@/etc/hostname"}, {"body", body}, {"labels", {"mw-card"}}}));
}

TEST_F(IssuesClient, EditsAndCommentsRunTheirExactCommands) {
  gh.ok({"issue"}, "").ok({"api"}, "{}");
  ASSERT_TRUE(client.update_issue_body(7, ""));
  ASSERT_TRUE(client.update_issue_title(7, "--title \"quoted\" $(x)"));
  ASSERT_TRUE(client.add_comment(9, format_note_comment("hi")));

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  // The last argument is taken from the call itself, so this fixes every argument but that one.
  // What was handed over is checked separately through `handed_input`.
  EXPECT_EQ(calls[0].args,
            (Args{"issue", "edit", "7", "--repo", "Harbrook/lumet-dispatch", "--body-file", calls[0].args.back()}));
  // An empty body is still handed over, so an edit can clear an issue's text.
  EXPECT_EQ(handed_input(calls[0]), "");
  // The title, a recipient's name, reaches gh on its standard input only.
  EXPECT_EQ(calls[1].args, (Args{"api", "repos/Harbrook/lumet-dispatch/issues/7", "--method", "PATCH", "--input",
                                 calls[1].args.back()}));
  // Leading dashes, quotes and shell syntax arrive unchanged as JSON text. The raw string needs
  // its own delimiter because the text contains a bracket followed by a quote, which would end a
  // plain one.
  EXPECT_EQ(handed_input(calls[1]), R"j({"title":"--title \"quoted\" $(x)"})j");
  EXPECT_EQ(calls[2].args,
            (Args{"issue", "comment", "9", "--repo", "Harbrook/lumet-dispatch", "--body-file", calls[2].args.back()}));
  EXPECT_EQ(handed_input(calls[2]), "`mw-note`\n\n> _hi_");
}

// Each failure is matched by its text on standard error, and the exit code decides only whether
// there was a failure: the last case prints a warning, exits with 0 and counts as success.
TEST_F(IssuesClient, ClassifiesFailuresFromStandardError) {
  struct Case {
    std::string stderr_text;
    int exit_code;
    std::optional<GhIssuesError> want;  // nullopt: success
  };
  // A write's failure that is no refusal may have been carried out.
  const auto unknown = [](GhIssuesError error) {
    error.outcome_unknown = true;
    return error;
  };
  // A 403 wins over the 404 later in the same line. `AUTHENTICATION` is matched whatever its case,
  // but `Could not resolve` is not: its lower-case form is a plain transport error. The status has
  // to match as a whole number, so `HTTP 4220` is not taken for the refusal 422 and its outcome
  // stays unknown. Transport errors keep the text as printed, blanks and newlines included.
  const std::vector<Case> cases = {
      {"HTTP 403: Forbidden (404)", 1, GhIssuesError{Kind::Unauthorized, ""}},
      {"gh: AUTHENTICATION required", 4, GhIssuesError{Kind::Unauthorized, ""}},
      {"HTTP 404: Not Found", 1, GhIssuesError{Kind::NotFound, ""}},
      {"GraphQL: Could not resolve to an Issue", 1, GhIssuesError{Kind::NotFound, ""}},
      {"gh: Validation Failed (HTTP 422)", 1, GhIssuesError::transport("gh: Validation Failed (HTTP 422)")},
      {"could not resolve to an issue\n", 1, unknown(GhIssuesError::transport("could not resolve to an issue\n"))},
      {"  boom\n", 2, unknown(GhIssuesError::transport("  boom\n"))},
      {"gh: HTTP 502", 1, unknown(GhIssuesError::transport("gh: HTTP 502"))},
      {"gh: HTTP 4220", 1, unknown(GhIssuesError::transport("gh: HTTP 4220"))},
      {"warning: update available", 0, std::nullopt},
  };
  // One single-use rule per case, added in table order, so the n-th call below gets the n-th
  // answer.
  for (const auto& c : cases) {
    gh.on({.args_prefix = {"issue"}, .stderr_text = c.stderr_text, .exit_code = c.exit_code, .times = 1});
  }
  for (const auto& c : cases) {
    auto r = client.update_issue_body(1, "t");
    if (!c.want) {
      EXPECT_TRUE(r) << c.stderr_text;
    } else {
      ASSERT_FALSE(r) << c.stderr_text;
      EXPECT_EQ(r.error(), *c.want) << c.stderr_text << " gave " << debug_form(r.error());
    }
  }

  // The fake's rule table is JSON, so invalid bytes are checked on the classifier itself.
  EXPECT_EQ(classify_issues_error("bad \xff byte"), GhIssuesError::transport("bad \xef\xbf\xbd byte"));

  // Here no program starts at all, which gives a transport error with its own prefix.
  auto missing = GhIssuesClient("/nonexistent/gh").update_issue_title(1, "t");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Transport);
  EXPECT_TRUE(missing.error().text.starts_with("gh exec failed: ")) << missing.error().text;
}

// `to_string` gives a sentence to read. `debug_form` gives the kind and, for a transport error,
// its text quoted and escaped, so a message with a newline still prints on one line.
TEST(GhIssuesErrorForms, DisplayAndDiagnostic) {
  EXPECT_EQ(to_string(GhIssuesError{Kind::Unauthorized, ""}), "GitHub authentication failed");
  EXPECT_EQ(to_string(GhIssuesError{Kind::NotFound, ""}), "GitHub issue not found");
  EXPECT_EQ(to_string(GhIssuesError::transport("x")), "GitHub transport error: x");
  EXPECT_EQ(debug_form(GhIssuesError{Kind::Unauthorized, ""}), "Unauthorized");
  EXPECT_EQ(debug_form(GhIssuesError{Kind::NotFound, ""}), "NotFound");
  EXPECT_EQ(debug_form(GhIssuesError::transport("a \"b\"\n")), "Transport(\"a \\\"b\\\"\\n\")");
}

TEST_F(IssuesClient, UnreadableAnswersBecomeTransportErrors) {
  // The three creates below get these answers in turn: text that is not JSON, an object with a
  // negative number, and a good issue that lacks its id.
  gh.on({.args_prefix = test::kIssueCreate, .stdout_text = "oops", .times = 1});
  gh.on({.args_prefix = test::kIssueCreate, .stdout_text = R"({"html_url": "u", "number": -1})", .times = 1});
  gh.ok(test::kIssueCreate, test::created_issue(5));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/5"}, "abc\n");

  // gh made the issue either way: the outcome counts as unknown, so a retry
  // looks for it before it creates another.
  auto not_json = client.create_issue("t", "b", kProductLabel);
  ASSERT_FALSE(not_json);
  EXPECT_TRUE(not_json.error().outcome_unknown);
  EXPECT_TRUE(not_json.error().text.starts_with("Failed to parse the created issue: ")) << not_json.error().text;
  GhIssuesError unknown = GhIssuesError::transport("Failed to parse the created issue: no issue number");
  unknown.outcome_unknown = true;
  auto no_number = client.create_issue("t", "b", kProductLabel);
  ASSERT_FALSE(no_number);
  EXPECT_EQ(no_number.error(), unknown);
  // Two creates made two calls: an answer without a usable number is not followed by a request for
  // the id.
  EXPECT_EQ(gh.calls().size(), 2u);

  // An answer without the id: it is asked for, as for an issue found.
  unknown.text = "Failed to parse database_id 'abc': invalid digit found in string";
  // The issue number is known by now and only the id lookup fails. The issue exists all the same,
  // so the outcome is unknown here too. The newline after `abc` is trimmed before it is quoted in
  // the message.
  auto no_id = client.create_issue("t", "b", kProductLabel);
  ASSERT_FALSE(no_id);
  EXPECT_EQ(no_id.error(), unknown);
}

TEST_F(IssuesClient, ListIssuesReadsRowsStrictly) {
  // Members that were not asked for, such as the labels here, are ignored, and an empty title or
  // body is accepted.
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text =
             R"([{"number": 3, "title": "T", "body": "B\u00e9", "url": "u", "labels": [{"name": "a"}, {"name": "b"}]},
                          {"number": 4, "title": "", "body": "", "url": "v"}])",
         .times = 1});
  // A null body fails the whole listing here, whereas `list_sub_issues` reads one as empty.
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text = R"([{"number": 3, "title": "T", "body": null, "url": "u"}])",
         .times = 1});
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text = R"([{"number": 3, "title": "T", "body": "", "url": "u", "number": 4}])",
         .times = 1});
  gh.ok({"issue", "list"}, "[]");

  auto rows = client.list_issues("mw-product");
  ASSERT_TRUE(rows) << debug_form(rows.error());
  EXPECT_TRUE(rows->whole());
  ASSERT_EQ(rows->rows.size(), 2u);
  EXPECT_EQ(rows->rows[0].number, 3u);
  EXPECT_EQ(rows->rows[1].url, "v");
  EXPECT_EQ(rows->rows[0].body, "B\u00e9");
  // Only open issues are asked for, at most 1000 of them, with just the four members a row needs.
  EXPECT_EQ(gh.calls()[0].args, (Args{"issue", "list", "--repo", "Harbrook/lumet-dispatch", "--label", "mw-product",
                                      "--state", "open", "--limit", "1000", "--json", "number,title,body,url"}));

  // The first answer has the null body, the second a number given twice. Neither yields a partial
  // listing.
  for (int i = 0; i < 2; ++i) {
    auto bad = client.list_issues("mw-product");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text.starts_with("Failed to parse list_issues response: ")) << bad.error().text;
  }
  auto empty = client.list_issues("mw-product");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.empty() && empty->whole());
}

// An issue number is positive and fits what the store keeps: 2^63 was stored
// as -9223372036854775808 and #0 was taken for an issue. A listing holding
// one fails, and a create answered with one has an unknown outcome, so its
// retry looks before it makes another.
TEST_F(IssuesClient, AnIssueNumberOutOfRangeIsNoIssueNumber) {
  // Zero, 2^63 and 2^64 - 1. The last two fit an unsigned 64-bit integer but not a signed one.
  const char* const numbers[] = {"0", "9223372036854775808", "18446744073709551615"};
  for (const char* number : numbers) {
    // Every pass adds one answer for each of three commands, so the loop below meets the same
    // number in all of them. Doubled braces are how `fmt::format` writes a single one.
    gh.on({.args_prefix = {"issue", "list"},
           .stdout_text = fmt::format(R"([{{"number": {}, "title": "Lamp", "body": "", "url": "u"}}])", number),
           .times = 1});
    gh.on({.args_prefix = test::kIssueCreate,
           .stdout_text = fmt::format(R"({{"number": {}, "html_url": "u", "id": 70}})", number),
           .times = 1});
    gh.on({.args_prefix = {"api", "repos/Harbrook/lumet-dispatch/issues/5/sub_issues"},
           .stdout_text = fmt::format(R"([{{"number": {}, "id": 110, "title": "", "body": ""}}])", number),
           .times = 1});
  }
  // Added after the three single-use rules, so it answers the fourth listing. 2^63 - 1 is the
  // largest number accepted.
  gh.ok({"issue", "list"}, R"([{"number": 9223372036854775807, "title": "Lamp", "body": "", "url": "u"}])");
  for (const char* number : numbers) {
    SCOPED_TRACE(number);
    const auto listed = client.list_issues("mw-product");
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().text, "Failed to parse list_issues response: element 0: `number` is not an issue number");
    const auto created = client.create_issue("Lamp", "b", kProductLabel);
    ASSERT_FALSE(created);
    EXPECT_TRUE(created.error().outcome_unknown);
    EXPECT_EQ(created.error().text, "Failed to parse the created issue: no issue number");
    // A sub-issue listing treats the same bad number differently: the row is left out and the
    // listing is no longer whole, but the call succeeds. Callers therefore have to check `whole()`
    // before they take a missing row as proof.
    const auto subs = client.list_sub_issues(5);
    ASSERT_TRUE(subs) << debug_form(subs.error());
    EXPECT_TRUE(subs->rows.empty());
    EXPECT_FALSE(subs->whole());
  }
  const auto largest = client.list_issues("mw-product");
  ASSERT_TRUE(largest) << debug_form(largest.error());
  EXPECT_EQ(largest->rows.at(0).number, 9223372036854775807u);
}

// A member given twice fails the answer in every issue reader: the later
// value would otherwise pass for the earlier one.
TEST_F(IssuesClient, AMemberGivenTwiceFailsTheAnswer) {
  gh.ok(test::kIssueCreate, R"({"number": 7, "html_url": "u", "id": 70, "number": 8})");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/5/sub_issues"},
        R"([{"number": 11, "id": 110, "title": "", "body": "a", "id": 220}])");
  gh.ok({"issue", "list"}, R"([{"number": 3, "title": "T", "title": "U", "body": "", "url": "u"}])");
  auto created = client.create_issue("T", "B", "mw-card");
  ASSERT_FALSE(created);
  EXPECT_THAT(created.error().text, testing::HasSubstr("duplicate field `number`"));
  EXPECT_TRUE(created.error().outcome_unknown);  // GitHub took the create all the same
  // A bad row is otherwise only left out of this listing, but a doubled member fails the entire
  // answer.
  auto subs = client.list_sub_issues(5);
  ASSERT_FALSE(subs);
  EXPECT_THAT(subs.error().text, testing::HasSubstr("duplicate field `id`"));
  auto listed = client.list_issues("mw-card");
  ASSERT_FALSE(listed);
  EXPECT_THAT(listed.error().text, testing::HasSubstr("duplicate field `title`"));
}

TEST_F(IssuesClient, SubIssuesLinkWithAnIntegerAndListAcrossPagesWholeOrPartial) {
  // Posting and listing share one path, so the third argument, `--method` or `--paginate`, is what
  // tells their rules apart.
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--method"}, "{}");
  ASSERT_TRUE(client.add_sub_issue(10, 900));
  // `-F` makes `gh` send the value as a JSON integer, where `-f` would send it as text. The value
  // is the sub-issue's database id and not its issue number; in the rows below these are 900 and
  // 11.
  EXPECT_EQ(gh.calls()[0].args, (Args{"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--method", "POST",
                                      "-F", "sub_issue_id=900"}));

  using nlohmann::json;
  const json good = {{"number", 11}, {"id", 900}, {"title", "u1"}, {"body", nullptr}};
  struct Case {
    const char* what;
    std::string pages;
    std::size_t rows;
    std::string left_out;  // empty: whole
  };
  // Pages arrive as arrays one after another, with or without a newline between them. Rows are
  // counted from zero across pages, so the first element of the second page is reported as
  // `sub-issue 1`. Of a page with 102 rows the first 100 are kept and the listing is marked as not
  // whole.
  const std::vector<Case> cases = {
      {"two whole pages", "[" + good.dump() + "]\n[" + good.dump() + "]", 2, ""},
      {"an element of another shape", "[" + good.dump() + ", 7]", 1,
       "refused sub-issue 1: expected an object, found number"},
      {"a number given as a text", "[" + good.dump() + R"(][{"number": "12", "id": 1, "title": "u2", "body": "x"}])", 1,
       "refused sub-issue 1: `number` is not an integer"},
      {"no id", R"([{"number": 12, "title": "u2"}])", 0, "refused sub-issue 0: `id` is not a positive integer"},
      {"a title of another type", R"([{"number": 12, "id": 5, "title": 3}])", 0,
       "refused sub-issue 0: `title` is not a text"},
      {"a page past its size", json(std::vector<json>(102, good)).dump(), 100, "page 1 held more than 100 rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own fake, so an answer from the case before cannot be used.
    test::FakeGh listing(env);
    listing.ok({"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--paginate"}, c.pages);
    testing::internal::CaptureStderr();
    auto subs = client.list_sub_issues(10);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(subs) << debug_form(subs.error());
    EXPECT_EQ(subs->rows.size(), c.rows);
    EXPECT_EQ(subs->whole(), c.left_out.empty());
    if (!c.left_out.empty()) {
      EXPECT_EQ(http::left_out_summary(subs->left_out), c.left_out);
    }
    if (!subs->rows.empty()) {
      // In the cases that yield rows, the first one is `good`, so its id and its null body can be
      // checked without regard to the case.
      EXPECT_EQ(subs->rows.front().id, 900u);
      EXPECT_EQ(subs->rows.front().body, "");  // null reads as empty
    }
  }

  // Output that is not JSON fails the call: there are no rows to keep, and an empty partial
  // listing would hide that.
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--paginate"}, "not json");
  auto bad = client.list_sub_issues(10);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("Failed to parse subissues response: ")) << bad.error().text;
}

// A link whose post got no answer looks before it posts again: a listing
// that left a sub-issue out may hide the link, so nothing is posted until a
// whole one shows it is missing.
TEST_F(IssuesClient, ALinkAfterAnUnknownOutcomeIsNotPostedOnAPartialListing) {
  const std::vector<std::string> post = {"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--method"};
  const std::vector<std::string> list = {"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--paginate"};
  gh.on({.args_prefix = post, .stderr_text = "gh: HTTP 502", .exit_code = 1, .times = 1});
  gh.ok(post, "{}");
  // The row that cannot be read, with its number given as a text, is the very link being looked
  // for: id 900. Reading this listing as complete would lead to a second post.
  gh.on({.args_prefix = list,
         .stdout_text = R"([{"number": 11, "id": 800, "title": "u1"}, {"number": "12", "id": 900}])",
         .times = 1});
  gh.ok(list, R"([{"number": 11, "id": 800, "title": "u1"}])");
  // A listing has `--paginate` in this position, so only posts are counted.
  const auto links_posted = [&] {
    return std::ranges::count_if(
        gh.calls(), [&](const test::GhCall& call) { return call.args.size() > 2 && call.args[2] == "--method"; });
  };

  ASSERT_FALSE(client.add_sub_issue(10, 900));  // answered 502: GitHub may have linked it
  testing::internal::CaptureStderr();
  auto partial = client.add_sub_issue(10, 900);
  // The mark for a link is made of the parent's number and the sub-issue's database id.
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("[GhIssuesClient] Not linking link:10:900"));
  ASSERT_FALSE(partial);
  EXPECT_EQ(links_posted(), 1);

  // This listing is whole and does not hold id 900, which settles that the first post made no
  // link. Only now does the second post go out.
  auto whole = client.add_sub_issue(10, 900);
  ASSERT_TRUE(whole) << debug_form(whole.error());
  EXPECT_EQ(links_posted(), 2);
}

TEST_F(IssuesClient, CommentsYieldOnlyNotes) {
  // The three answers are two notes with a plain comment between them, an object without comments,
  // and JSON that is cut short.
  gh.on({.args_prefix = {"issue", "view"},
         .stdout_text = R"({"comments": [
           {"body": "`mw-note`\n\n> _Shipped \u00e9_", "author": {"login": "ana"}, "createdAt": "2026-01-02T03:04:05Z"},
           {"body": "plain comment", "author": {"login": "bob"}},
           {"body": "`mw-note`\n\n> _anon_", "author": null}
         ]})",
         .times = 1});
  gh.on({.args_prefix = {"issue", "view"}, .stdout_text = R"({"title": "x"})", .times = 1});
  gh.ok({"issue", "view"}, "{");

  auto listed = client.list_issue_comments(5);
  ASSERT_TRUE(listed) << debug_form(listed.error());
  EXPECT_EQ(gh.calls()[0].args,
            (Args{"issue", "view", "5", "--repo", "Harbrook/lumet-dispatch", "--comments", "--json", "comments"}));
  EXPECT_TRUE(listed->whole());  // a comment that is no note is no row
  const auto& notes = listed->rows;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].content, "Shipped \u00e9");
  EXPECT_EQ(notes[0].author, "ana");
  EXPECT_EQ(notes[0].note_date, "2026-01-02T03:04:05Z");
  // A null author and a missing date are read as empty texts; the note itself is still kept.
  EXPECT_EQ(notes[1].content, "anon");
  EXPECT_EQ(notes[1].author, "");
  EXPECT_EQ(notes[1].note_date, "");

  // An answer without its list of comments is no empty listing.
  auto none = client.list_issue_comments(5);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "Malformed comments listing: `comments` is missing");
  auto bad = client.list_issue_comments(5);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("JSON parse failed: ")) << bad.error().text;
}

TEST_F(IssuesClient, UnitSubIssueWhoseLinkFailsReturnsTheLinkError) {
  // The create's answer has no id, so the client asks for it and gets 7700 before it tries the
  // link.
  gh.ok(test::kIssueCreate, test::created_issue(77));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/77"}, "7700\n");
  gh.fail({"api", "repos/Harbrook/lumet-dispatch/issues/70/sub_issues"}, "HTTP 404: Not Found");

  testing::internal::CaptureStderr();
  auto r = client.create_unit_sub_issue(70, "Unit S-1", "body");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  // The issue was made, yet the caller gets the link's error and no issue. The log line is where
  // the number of the unlinked issue can be found.
  EXPECT_EQ(r.error().kind, Kind::NotFound);
  EXPECT_THAT(log, testing::HasSubstr(
                       "[GhIssuesClient] Failed to link unit issue #77 as subissue of #70: GitHub issue not found\n"));
  const auto calls = gh.calls();
  // Create, id lookup, link. Nothing was marked as unsure beforehand, so no listing comes first.
  ASSERT_EQ(calls.size(), 3u);
  ASSERT_TRUE(test::is_issue_create(calls[0]));
  EXPECT_EQ(nlohmann::json::parse(calls[0].files.begin()->second).at("labels"),
            nlohmann::json::array({"mw-product-unit"}));
  // The link carries the id that was looked up, 7700, and not the issue number 77.
  EXPECT_EQ(calls[2].args.back(), "sub_issue_id=7700");
}

// Unit S-1's create reached GitHub and got no answer; unit S-2's link did.
// The retry of each finds what the first attempt made: one create and one
// link per unit.
TEST_F(IssuesClient, AUnitSubIssueWhoseCreateOrLinkGotNoAnswerIsMadeAndLinkedOnce) {
  const std::string repo = "repos/Harbrook/lumet-dispatch/issues/";
  const auto body = [](const char* serial) {
    return wrap_json_block(unit_issue_json({.serial_id = serial, .product_id = "p", .state = "Available"}));
  };
  // The delay of 60 seconds lies well past the deadlines set below, so this create is given up
  // without an answer. Creates with another title fall through to the next rule.
  gh.on({.args_prefix = test::kIssueCreate, .contains = {"title=Lens (S-1)"}, .delay_ms = 60000, .times = 1});
  gh.ok(test::kIssueCreate, test::created_issue(82));
  // Both units are listed as if their creates had gone through. The bodies carry the serials, as
  // the real ones would.
  gh.ok({"issue", "list"},
        nlohmann::json::array({{{"number", 71}, {"title", "Lens (S-1)"}, {"body", body("S-1")}, {"url", "u71"}},
                               {{"number", 82}, {"title", "Lens (S-2)"}, {"body", body("S-2")}, {"url", "u82"}}})
            .dump());
  gh.ok({"api", repo + "71"}, "9071");
  gh.ok({"api", repo + "82"}, "9082");
  // The first link under #80 hangs in the same way. The `--paginate` rules further down decide
  // what each retry sees: nothing linked under #70, and id 9082 already linked under #80.
  gh.on({.args_prefix = {"api", repo + "80/sub_issues", "--method"}, .delay_ms = 60000, .times = 1});
  gh.ok({"api", repo + "70/sub_issues", "--method"}, "{}");
  gh.ok({"api", repo + "80/sub_issues", "--method"}, "{}");
  gh.ok({"api", repo + "70/sub_issues", "--paginate"}, "[]");
  gh.ok({"api", repo + "80/sub_issues", "--paginate"}, R"([{"number": 82, "id": 9082}])");
  // Short deadlines keep the test from waiting out the 60-second delays.
  remote::set_test_deadlines(std::chrono::seconds(20), std::chrono::seconds(2), std::chrono::seconds(20));

  testing::internal::CaptureStderr();
  // S-1 stops at its create and S-2 at its link, so the two retries resume from different points.
  const bool first_s1 = client.create_unit_sub_issue(70, "Lens (S-1)", body("S-1")).has_value();
  const bool first_s2 = client.create_unit_sub_issue(80, "Lens (S-2)", body("S-2")).has_value();
  auto s1 = client.create_unit_sub_issue(70, "Lens (S-1)", body("S-1"));
  auto s2 = client.create_unit_sub_issue(80, "Lens (S-2)", body("S-2"));
  testing::internal::GetCapturedStderr();
  // The deadlines are not held by the fixture, so they are reset here for the tests that follow.
  remote::set_test_deadlines({}, {}, {});

  EXPECT_FALSE(first_s1);
  EXPECT_FALSE(first_s2);
  ASSERT_TRUE(s1) << debug_form(s1.error());
  ASSERT_TRUE(s2) << debug_form(s2.error());
  // 71 is known only from the listing, which shows that the issue was taken and not made. Its id
  // comes from the lookup.
  EXPECT_EQ(std::pair(s1->number, s1->database_id), std::pair(uint64_t{71}, uint64_t{9071}));
  EXPECT_EQ(std::pair(s2->number, s2->database_id), std::pair(uint64_t{82}, uint64_t{9082}));
  std::map<std::string, int> writes;
  for (const auto& call : gh.calls()) {
    // Creates are counted by title. Links are recognised by `POST` as the fourth argument and
    // counted by path, so a doubled write shows up as 2 under its own key.
    if (test::is_issue_create(call))
      ++writes["create " + test::input_field(call, "title")];
    else if (call.args.size() > 3 && call.args[3] == "POST")
      ++writes["link " + call.args[1]];
  }
  // S-1 was created on the first attempt and linked on the second. S-2 had both writes sent on the
  // first, and its retry added neither.
  EXPECT_EQ(writes, (std::map<std::string, int>{{"create Lens (S-1)", 1},
                                                {"create Lens (S-2)", 1},
                                                {"link " + repo + "70/sub_issues", 1},
                                                {"link " + repo + "80/sub_issues", 1}}));
}

TEST_F(IssuesClient, AProductIssueWhoseCreateGotNoAnswerIsTakenNotMadeAgain) {
  const auto body = [](const char* product_id) {
    return wrap_json_block(product_issue_json({.product_id = product_id}));
  };
  gh.on({.args_prefix = test::kIssueCreate, .delay_ms = 60000, .times = 1});
  // Both issues have the title of the product being made, and the wrong one comes first. Only the
  // product id in the body tells them apart, so matching by title would take #90.
  gh.ok({"issue", "list"},
        nlohmann::json::array({{{"number", 90}, {"title", "Lens"}, {"body", body("other")}, {"url", "u90"}},
                               {{"number", 91}, {"title", "Lens"}, {"body", body("p-1")}, {"url", "u91"}}})
            .dump());
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/91"}, "9091");
  remote::set_test_deadlines(std::chrono::seconds(20), std::chrono::seconds(2), std::chrono::seconds(20));

  testing::internal::CaptureStderr();
  const bool first = client.create_product_issue("Lens", body("p-1")).has_value();
  auto again = client.create_product_issue("Lens", body("p-1"));
  testing::internal::GetCapturedStderr();
  remote::set_test_deadlines({}, {}, {});

  EXPECT_FALSE(first);
  ASSERT_TRUE(again) << debug_form(again.error());
  EXPECT_EQ(again->number, 91u);
  // The one create is the first attempt's, which got no answer.
  EXPECT_EQ(std::ranges::count_if(gh.calls(), test::is_issue_create), 1);
}

// The issue an unanswered create made may be the one a listing refused: a
// partial listing that finds no match makes nothing; a whole one lets the
// create go ahead.
TEST_F(IssuesClient, AnUnsureCreateWhoseListingIsNotWholeMakesNothing) {
  // The body names `p-1`, which is also what the mark's key `product:p-1` is made of.
  const std::string body = wrap_json_block(product_issue_json({.product_id = "p-1"}));
  const auto row = [](int number, std::string body) {
    return nlohmann::json{{"number", number}, {"title", "Lens"}, {"body", std::move(body)}, {"url", "u"}};
  };
  // The 64 KiB of blanks make the row too large for the listing to accept, although it is the
  // issue being looked for. It is reported as refused, so the listing is not whole.
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text = nlohmann::json::array({row(91, body + std::string(64 * 1024, ' '))}).dump(),
         .times = 1});
  // This body is no product block at all, yet the row is read and the listing counts as whole.
  gh.ok({"issue", "list"}, nlohmann::json::array({row(90, "other")}).dump());
  gh.ok(test::kIssueCreate, test::created_issue(92, 9092));
  // Sets the mark by hand, in place of a first create that got no answer.
  mark_unsure("product:p-1");

  testing::internal::CaptureStderr();
  auto partial = client.create_product_issue("Lens", body);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(partial);
  EXPECT_THAT(partial.error().text, testing::HasSubstr("open mw-product issues not read whole: refused issue #91"));
  EXPECT_THAT(log, testing::HasSubstr(
                       "[GhIssuesClient] Not creating mw-product product:p-1: the open issues were not all read"));
  EXPECT_EQ(std::ranges::count_if(gh.calls(), test::is_issue_create), 0);
  // The mark has to outlive the refusal. Without it the next attempt would create straight away
  // instead of looking first.
  EXPECT_TRUE(is_unsure("product:p-1"));

  auto made = client.create_product_issue("Lens", body);
  ASSERT_TRUE(made) << debug_form(made.error());
  EXPECT_EQ(made->number, 92u);
}

// GitHub makes the issue and answers with an error. Only a refusal says
// nothing was made; after any other answer the retry looks for the issue
// first and takes it: one issue, and a unit's linked.
TEST_F(IssuesClient, ACreateAnsweredWithAnErrorAfterGitHubMadeItIsTakenNotMadeAgain) {
  const std::string repo = "repos/Harbrook/lumet-dispatch/issues/";
  const std::string product = wrap_json_block(product_issue_json({.product_id = "p-1"}));
  const std::string unit =
      wrap_json_block(unit_issue_json({.serial_id = "S-1", .product_id = "p", .state = "Available"}));
  struct Case {
    const char* name;
    // Held as a function so that the same create, for a product or a unit, can be run twice with
    // the same arguments.
    std::function<GhIssuesResult<CreatedIssue>()> create;
    std::string answer;
    std::uint64_t want;  // the issue the retry gives
    int creates;
  };
  // The first three answers leave the outcome open, so the retry takes issue 200 and one create is
  // sent. The 422 and the 403 are refusals, so the retry creates at once and gives 201.
  const Case cases[] = {
      {"product, 502", [&] { return client.create_product_issue("Lens", product); }, "gh: HTTP 502", 200, 1},
      {"unit, 502", [&] { return client.create_unit_sub_issue(70, "Lens (S-1)", unit); }, "gh: HTTP 502", 200, 1},
      {"product, no status", [&] { return client.create_product_issue("Lens", product); }, "connection reset", 200, 1},
      {"product, refused 422", [&] { return client.create_product_issue("Lens", product); },
       "gh: Validation Failed (HTTP 422)", 201, 2},
      {"unit, refused 403", [&] { return client.create_unit_sub_issue(70, "Lens (S-1)", unit); },
       "gh: Resource not accessible by integration (HTTP 403)", 201, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases reuse the same product and serial. A mark left by one case would make the next one
    // look before its first create.
    forget_unsure_writes();
    test::FakeGh fresh(env);  // the rules of this case only
    // The record of calls runs on across the fakes, so the calls of this case are those after this
    // point.
    const std::size_t before = fresh.calls().size();
    // The fake notes issue 200 as made even in the refused cases. If a refusal led to a listing,
    // 200 would be found and taken, so getting 201 there shows that no search was made.
    fresh.on(
        {.args_prefix = test::kIssueCreate, .stderr_text = c.answer, .exit_code = 1, .times = 1, .makes_issue = 200});
    fresh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(201, 9201), .makes_issue = 201});
    fresh.on({.args_prefix = {"issue", "list"}, .lists_made_issues = true});
    fresh.ok({"api", repo + "200"}, "9200");
    fresh.ok({"api", repo + "70/sub_issues", "--paginate"}, "[]");
    fresh.ok({"api", repo + "70/sub_issues", "--method"}, "{}");

    EXPECT_FALSE(c.create());
    auto again = c.create();
    ASSERT_TRUE(again) << debug_form(again.error());
    EXPECT_EQ(again->number, c.want);
    // `adopted` tells the caller that the issue was found and not made by this call.
    EXPECT_EQ(again->adopted, c.creates == 1);
    const auto all = fresh.calls();
    const std::vector<test::GhCall> calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(std::ranges::count_if(calls, test::is_issue_create), c.creates);
    // Only `gh issue list` has `list` as its second argument; the sub-issue listing has a path
    // there and is not counted.
    EXPECT_EQ(std::ranges::count_if(calls, [&](const test::GhCall& call) { return call.args[1] == "list"; }),
              c.creates == 1 ? 1 : 0);
  }
}

// The mark is on disk while gh runs and after it answers, until the caller
// has stored the number: a quit at either point (the create did reach
// GitHub) leaves a file the next start reads, and that start takes the issue
// instead of making it again.
TEST_F(IssuesClient, AQuitWhileAProductCreateRunsLeavesItsMarkForTheNextStart) {
  const auto body = wrap_json_block(product_issue_json({.product_id = "p-1"}));
  const auto marks = env.config_home() / "Merrowin" / "unsure_writes.txt";
  const auto left = marks.parent_path() / "left_by_quit.txt";
  // From here on the marks are written to this file as well as held in memory.
  keep_unsure_writes_in(marks);
  // The delay leaves 400 milliseconds in which the file can be copied while the create is still
  // running.
  gh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(91), .delay_ms = 400, .times = 1});
  gh.ok({"issue", "list"},
        nlohmann::json::array({{{"number", 91}, {"title", "Lens"}, {"body", body}, {"url", "u91"}}}).dump());
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/91"}, "9091");

  std::thread run([&] { EXPECT_TRUE(client.create_product_issue("Lens", body)); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A recorded call means that `gh` has started. The limit of five seconds keeps a create that
  // never starts from hanging the test.
  while (gh.calls().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::error_code ec;
  // Neither this copy nor the check after it may leave the test early: a thread destroyed before
  // it is joined ends the whole process. That is why an error code is used instead of an
  // exception, and `EXPECT` instead of `ASSERT`.
  std::filesystem::copy_file(marks, left, ec);  // what a quit now leaves behind
  EXPECT_FALSE(ec) << ec.message();
  run.join();
  EXPECT_EQ(test::read_text(marks), test::read_text(left));  // answered, the number not stored yet

  // The first file is the state during the create, the second the state after its answer. Both
  // must lead to the same issue.
  for (const auto& quit_at : {left, marks}) {
    // Only the marks in memory are dropped. The file has to survive this, since the second round
    // reads `marks` after it.
    forget_unsure_writes();  // the next start
    keep_unsure_writes_in(quit_at);
    auto again = client.create_product_issue("Lens", body);
    ASSERT_TRUE(again) << debug_form(again.error());
    EXPECT_TRUE(again->adopted);
    EXPECT_EQ(again->number, 91u);
    // The count covers the whole test, so it stays at the one create sent by the thread.
    EXPECT_EQ(std::ranges::count_if(gh.calls(), test::is_issue_create), 1);
    // The caller, not the client, clears the mark, once it has stored the number. Clearing also
    // empties the file, so a later start finds nothing left to look for.
    clear_unsure(again->mark);  // stored
    EXPECT_EQ(test::read_text(quit_at), "");
  }
}

TEST_F(IssuesClient, ConcurrentCallsEachHandTheirOwnBody) {
  // The delay keeps the six edits running at the same time, so a body passed through something
  // they share would be overwritten or mixed up.
  gh.on({.args_prefix = {"issue", "edit"}, .delay_ms = 100});
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([this, i] { EXPECT_TRUE(client.update_issue_body(i, "body of " + std::to_string(i))); });
  }
  for (auto& t : threads) t.join();
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 6u);
  // The calls may be recorded in any order, so each body is matched with the issue number in its
  // own command and not with its position.
  for (const auto& call : calls) {
    EXPECT_EQ(handed_input(call), "body of " + call.args[2]);
  }
}

}  // namespace
}  // namespace mw::github
