#include "integrations/github/issues_client.h"

#include <gmock/gmock.h>

#include <thread>

#include "integrations/github/issue_bodies.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using Args = std::vector<std::string>;
using Kind = GhIssuesError::Kind;

struct IssuesClient : GhFixture {
  GhIssuesClient client{"gh"};
};

TEST_F(IssuesClient, CreateIssuePassesTextsLiterallyAndTheBodyThroughAPrivateFile) {
  gh.ok({"issue", "create"}, "https://github.com/Harbrook/lumet-dispatch/issues/42\n");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/42"}, "  123\n");
  const std::string body = render_card_issue_body({.card_id = "#1", .recipient_key = "Z\u00fcrich \u2603"});

  auto created = client.create_issue("@/etc/hostname", body, kCardLabel);
  ASSERT_TRUE(created) << debug_form(created.error());
  EXPECT_EQ(created->url, "https://github.com/Harbrook/lumet-dispatch/issues/42");
  EXPECT_EQ(created->number, 42u);
  EXPECT_EQ(created->database_id, 123u);

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 2u);
  const std::string file = calls[0].files.empty() ? "" : calls[0].files.begin()->first;
  EXPECT_EQ(calls[0].args, (Args{"issue", "create", "--repo", "Harbrook/lumet-dispatch", "--title", "@/etc/hostname",
                                 "--label", "mw-card", "--body-file", file}));
  EXPECT_EQ(handed_file(calls[0], "merro-win-issue-body-", ".txt"), body);
  EXPECT_EQ(calls[1].args, (Args{"api", "repos/Harbrook/lumet-dispatch/issues/42", "--jq", ".id"}));
}

TEST_F(IssuesClient, EditsAndCommentsRunTheirExactCommands) {
  gh.ok({"issue"}, "");
  ASSERT_TRUE(client.update_issue_body(7, ""));
  ASSERT_TRUE(client.update_issue_title(7, "--title \"quoted\" $(x)"));
  ASSERT_TRUE(client.add_comment(9, format_note_comment("hi")));

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].args,
            (Args{"issue", "edit", "7", "--repo", "Harbrook/lumet-dispatch", "--body-file", calls[0].args.back()}));
  EXPECT_EQ(handed_file(calls[0], "merro-win-issue-body-", ".txt"), "");
  EXPECT_EQ(calls[1].args,
            (Args{"issue", "edit", "7", "--repo", "Harbrook/lumet-dispatch", "--title", "--title \"quoted\" $(x)"}));
  EXPECT_EQ(calls[2].args,
            (Args{"issue", "comment", "9", "--repo", "Harbrook/lumet-dispatch", "--body-file", calls[2].args.back()}));
  EXPECT_EQ(handed_file(calls[2], "merro-win-comment-9-", ".txt"), "`mw-note`\n\n> _hi_");
}

TEST_F(IssuesClient, ClassifiesFailuresFromStandardError) {
  struct Case {
    std::string stderr_text;
    int exit_code;
    std::optional<GhIssuesError> want;  // nullopt: success
  };
  const std::vector<Case> cases = {
      {"HTTP 403: Forbidden (404)", 1, GhIssuesError{Kind::Unauthorized, ""}},
      {"gh: AUTHENTICATION required", 4, GhIssuesError{Kind::Unauthorized, ""}},
      {"HTTP 404: Not Found", 1, GhIssuesError{Kind::NotFound, ""}},
      {"GraphQL: Could not resolve to an Issue", 1, GhIssuesError{Kind::NotFound, ""}},
      {"could not resolve to an issue\n", 1, GhIssuesError::transport("could not resolve to an issue\n")},
      {"  boom\n", 2, GhIssuesError::transport("  boom\n")},
      {"warning: update available", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    gh.on({.args_prefix = {"issue"}, .stderr_text = c.stderr_text, .exit_code = c.exit_code, .times = 1});
  }
  for (const auto& c : cases) {
    auto r = client.update_issue_title(1, "t");
    if (!c.want) {
      EXPECT_TRUE(r) << c.stderr_text;
    } else {
      ASSERT_FALSE(r) << c.stderr_text;
      EXPECT_EQ(r.error(), *c.want) << c.stderr_text << " gave " << debug_form(r.error());
    }
  }

  // The fake's rule table is JSON, so invalid bytes are checked on the classifier itself.
  EXPECT_EQ(classify_issues_error("bad \xff byte"), GhIssuesError::transport("bad \xef\xbf\xbd byte"));

  auto missing = GhIssuesClient("/nonexistent/gh").update_issue_title(1, "t");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Transport);
  EXPECT_TRUE(missing.error().text.starts_with("gh exec failed: ")) << missing.error().text;
}

TEST(GhIssuesErrorForms, DisplayAndDiagnostic) {
  EXPECT_EQ(to_string(GhIssuesError{Kind::Unauthorized, ""}), "GitHub authentication failed");
  EXPECT_EQ(to_string(GhIssuesError{Kind::NotFound, ""}), "GitHub issue not found");
  EXPECT_EQ(to_string(GhIssuesError::transport("x")), "GitHub transport error: x");
  EXPECT_EQ(debug_form(GhIssuesError{Kind::Unauthorized, ""}), "Unauthorized");
  EXPECT_EQ(debug_form(GhIssuesError{Kind::NotFound, ""}), "NotFound");
  EXPECT_EQ(debug_form(GhIssuesError::transport("a \"b\"\n")), "Transport(\"a \\\"b\\\"\\n\")");
}

TEST_F(IssuesClient, UnreadableAnswersBecomeTransportErrors) {
  gh.on({.args_prefix = {"issue", "create"}, .stdout_text = "https://github.com/x/issues/\n", .times = 1});
  gh.ok({"issue", "create"}, "https://github.com/x/issues/5");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/5"}, "abc\n");

  auto no_number = client.create_issue("t", "b", kProductLabel);
  ASSERT_FALSE(no_number);
  EXPECT_EQ(no_number.error(),
            GhIssuesError::transport("Failed to parse issue number from URL: https://github.com/x/issues/"));
  EXPECT_EQ(gh.calls().size(), 1u);

  auto no_id = client.create_issue("t", "b", kProductLabel);
  ASSERT_FALSE(no_id);
  EXPECT_EQ(no_id.error(),
            GhIssuesError::transport("Failed to parse database_id 'abc': invalid digit found in string"));
}

TEST_F(IssuesClient, ListIssuesReadsRowsStrictly) {
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text =
             R"([{"number": 3, "title": "T", "body": "B\u00e9", "url": "u", "labels": [{"name": "a"}, {"name": "b"}]},
                          {"number": 4, "title": "", "body": "", "url": "v"}])",
         .times = 1});
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text = R"([{"number": 3, "title": "T", "body": null, "url": "u"}])",
         .times = 1});
  gh.on({.args_prefix = {"issue", "list"},
         .stdout_text = R"([{"number": 3, "title": "T", "body": "", "url": "u", "number": 4}])",
         .times = 1});
  gh.ok({"issue", "list"}, "[]");

  auto rows = client.list_issues("mw-product");
  ASSERT_TRUE(rows) << debug_form(rows.error());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].number, 3u);
  EXPECT_EQ((*rows)[1].url, "v");
  EXPECT_EQ((*rows)[0].body, "B\u00e9");
  EXPECT_EQ(gh.calls()[0].args, (Args{"issue", "list", "--repo", "Harbrook/lumet-dispatch", "--label", "mw-product",
                                      "--state", "open", "--limit", "1000", "--json", "number,title,body,url"}));

  for (int i = 0; i < 2; ++i) {
    auto bad = client.list_issues("mw-product");
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text.starts_with("Failed to parse list_issues response: ")) << bad.error().text;
  }
  auto empty = client.list_issues("mw-product");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST_F(IssuesClient, SubIssuesLinkWithAnIntegerAndListAcrossPages) {
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--method"}, "{}");
  gh.on(
      {.args_prefix = {"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--paginate"},
       .stdout_text =
           R"([{"number": 11, "id": 900, "title": "u1", "body": null}, 7][{"number": "12", "title": "u2", "body": "x"}]
)",
       .times = 1});
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--paginate"}, "not json");

  ASSERT_TRUE(client.add_sub_issue(10, 900));
  EXPECT_EQ(gh.calls()[0].args, (Args{"api", "repos/Harbrook/lumet-dispatch/issues/10/sub_issues", "--method", "POST",
                                      "-F", "sub_issue_id=900"}));

  auto subs = client.list_sub_issues(10);
  ASSERT_TRUE(subs) << debug_form(subs.error());
  ASSERT_EQ(subs->size(), 3u);
  EXPECT_EQ((*subs)[0].number, 11u);
  EXPECT_EQ((*subs)[0].id, 900u);
  EXPECT_EQ((*subs)[0].body, "");
  EXPECT_EQ((*subs)[1].number, 0u);
  EXPECT_EQ((*subs)[1].title, "");
  EXPECT_EQ((*subs)[2].number, 0u);
  EXPECT_EQ((*subs)[2].body, "x");

  auto bad = client.list_sub_issues(10);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("Failed to parse subissues response: ")) << bad.error().text;
}

TEST_F(IssuesClient, CommentsYieldOnlyNotes) {
  gh.on({.args_prefix = {"issue", "view"},
         .stdout_text = R"({"comments": [
           {"body": "`mw-note`\n\n> _Shipped \u00e9_", "author": {"login": "ana"}, "createdAt": "2026-01-02T03:04:05Z"},
           {"body": "plain comment", "author": {"login": "bob"}},
           {"body": "`mw-note`\n\n> _anon_", "author": null}
         ]})",
         .times = 1});
  gh.on({.args_prefix = {"issue", "view"}, .stdout_text = R"({"title": "x"})", .times = 1});
  gh.ok({"issue", "view"}, "{");

  auto notes = client.list_issue_comments(5);
  ASSERT_TRUE(notes) << debug_form(notes.error());
  EXPECT_EQ(gh.calls()[0].args,
            (Args{"issue", "view", "5", "--repo", "Harbrook/lumet-dispatch", "--comments", "--json", "comments"}));
  ASSERT_EQ(notes->size(), 2u);
  EXPECT_EQ((*notes)[0].content, "Shipped \u00e9");
  EXPECT_EQ((*notes)[0].author, "ana");
  EXPECT_EQ((*notes)[0].note_date, "2026-01-02T03:04:05Z");
  EXPECT_EQ((*notes)[1].content, "anon");
  EXPECT_EQ((*notes)[1].author, "");
  EXPECT_EQ((*notes)[1].note_date, "");

  auto none = client.list_issue_comments(5);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto bad = client.list_issue_comments(5);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("JSON parse failed: ")) << bad.error().text;
}

TEST_F(IssuesClient, UnitSubIssueWhoseLinkFailsReturnsTheLinkError) {
  gh.ok({"issue", "create"}, "https://github.com/Harbrook/lumet-dispatch/issues/77\n");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/77"}, "7700\n");
  gh.fail({"api", "repos/Harbrook/lumet-dispatch/issues/70/sub_issues"}, "HTTP 404: Not Found");

  testing::internal::CaptureStderr();
  auto r = client.create_unit_sub_issue(70, "Unit S-1", "body");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, Kind::NotFound);
  EXPECT_THAT(log, testing::HasSubstr(
                       "[GhIssuesClient] Failed to link unit issue #77 as subissue of #70: GitHub issue not found\n"));
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].args[7], "mw-product-unit");
  EXPECT_EQ(calls[2].args.back(), "sub_issue_id=7700");
}

TEST_F(IssuesClient, ConcurrentCallsEachHandTheirOwnBody) {
  gh.on({.args_prefix = {"issue", "edit"}, .delay_ms = 100});
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([this, i] { EXPECT_TRUE(client.update_issue_body(i, "body of " + std::to_string(i))); });
  }
  for (auto& t : threads) t.join();
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 6u);
  for (const auto& call : calls) {
    EXPECT_EQ(handed_file(call, "merro-win-issue-body-", ".txt"), "body of " + call.args[2]);
  }
}

}  // namespace
}  // namespace mw::github
