// Answers of gh no honest GitHub gives: nested past the cap, longer pages than
// asked for, texts past their bounds. Each costs its call or its item, never
// the program.
#include <gmock/gmock.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
#include "platform/log.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// `depth` arrays inside each other, wrapped where a reader looks first.
std::string deep_answer(const std::string& before, const std::string& after, std::size_t depth = 120'000) {
  // The brackets balance, so depth 2 gives "[[]]" and the text is well-formed JSON. Depth is then
  // the only reason to refuse it.
  return before + std::string(depth, '[') + std::string(depth, ']') + after;
}

// Both clients start the same fake gh, so one set of rules and one list of calls serve the project
// and the issue side.
struct HostileAnswers : GhFixture {
  GhCliClient project{"gh"};
  GhIssuesClient issues{"gh"};
};

TEST_F(HostileAnswers, DeepAnswersFailTheirCallAndNothingElse) {
  // The deep part sits exactly where the reader expects its list, below a proper frame. `top` has
  // no frame at all.
  const std::string purpose = deep_answer(R"({"data":{"node":{"fields":{"nodes":)", "}}}}");
  const std::string items = deep_answer(R"({"data":{"node":{"items":{"nodes":)", "}}}}");
  const std::string top = deep_answer("", "");
  // Each run makes one client call and returns its error as text. The sub-issues answer is an
  // empty array followed by the deep one, so the first JSON text is fine and the depth must be
  // noticed in the second.
  const struct {
    const char* call;
    std::vector<std::string> prefix;
    std::string answer;
    std::function<std::string()> run;
  } cases[] = {
      {"Purpose options",
       {"api", "graphql"},
       purpose,
       [&] { return debug_form(project.fetch_single_select_field("PVT_1", "Purpose").error()); }},
      {"field id",
       {"api", "graphql"},
       purpose,
       [&] { return debug_form(project.fetch_field_id("PVT_1", "X").error()); }},
      {"project rows",
       {"api", "graphql"},
       items,
       [&] { return debug_form(project.fetch_project_rows("PVT_1", "").error()); }},
      {"draft item",
       {"api", "graphql"},
       top,
       [&] { return debug_form(project.create_draft_item("PVT_1", "T").error()); }},
      {"issue list", {"issue", "list"}, top, [&] { return debug_form(issues.list_issues("mw-card").error()); }},
      {"comments",
       {"issue", "view"},
       deep_answer(R"({"comments":)", "}"),
       [&] { return debug_form(issues.list_issue_comments(5).error()); }},
      {"sub-issues", {"api"}, "[]" + top, [&] { return debug_form(issues.list_sub_issues(5).error()); }},
  };
  // Each rule answers once, in the order of the cases.
  for (const auto& c : cases) gh.on({.args_prefix = c.prefix, .stdout_text = c.answer, .times = 1});
  // The four graphql cases share a prefix and are told apart only by the order in which their
  // rules are spent, so the calls must run in the order of the table.
  for (const auto& c : cases) EXPECT_THAT(c.run(), HasSubstr("nested deeper than 64 levels")) << c.call;
}

// An item's field values are asked for 100 at a time; one whose list goes on
// past them, by its page info or by its length, is not read whole and is
// refused, since the value cut may be the one that files its orders.
TEST_F(HostileAnswers, APageKeepsNoMoreNodesThanItAskedFor) {
  json nodes = json::array();
  // 150 items on a page that was asked for with 100: I0 to I99 are looked at, the rest is cut.
  for (int i = 0; i < 150; ++i) nodes.push_back({{"id", "I" + std::to_string(i)}});
  // Builds field values named f0, f1 and so on, names the program does not read.
  const auto values = [](int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"field", {{"name", "f" + std::to_string(i)}}}, {"text", "v"}});
    return list;
  };
  // Fields the program does not read are passed over, whatever their
  // place: the read one after 39 of them is kept.
  json first = values(39);
  // The fortieth value, and the only one of this item that is read.
  first.push_back({{"field", {{"name", "Title"}}}, {"text", "fortieth"}});
  nodes[0]["fieldValues"] = {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", first}};
  // No page info here, so the length of 150 alone must give it away.
  nodes[1]["fieldValues"] = {{"nodes", values(150)}};
  // Only five values, but the page info says that more follow, so the item is just as incomplete.
  nodes[2]["fieldValues"] = {{"pageInfo", {{"hasNextPage", true}}}, {"nodes", values(5)}};
  // A text in place of a boolean is refused rather than taken as either answer.
  nodes[3]["fieldValues"] = {{"pageInfo", {{"hasNextPage", "yes"}}}, {"nodes", values(5)}};
  gh.ok({"api", "graphql"},
        json{{"data", {{"node", {{"items", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", nodes}}}}}}}}.dump());

  testing::internal::CaptureStderr();
  auto rows = project.fetch_project_rows("PVT_1", "");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rows) << debug_form(rows.error());
  // 100 items looked at, less I1, I2 and I3.
  ASSERT_EQ(rows->rows.size(), 97u);
  EXPECT_EQ(rows->rows.back().item_id, "I99");
  EXPECT_EQ(rows->rows[0].fields, (std::unordered_map<std::string, std::string>{{"Title", "fortieth"}}));
  // I4 follows I0 directly: refused items leave no empty row behind.
  EXPECT_EQ(rows->rows[1].item_id, "I4");
  // The cut page is noted first, then the refused items in page order.
  EXPECT_EQ(rows->left_out, (std::vector<std::string>{
                                "a page held more than the 100 items asked for",
                                "refused item I1: it holds more than the 100 field values asked for",
                                "refused item I2: it holds more than the 100 field values asked for",
                                "refused item I3: `hasNextPage` is not a boolean",
                            }));
  EXPECT_THAT(log, HasSubstr("[gh-cli] Refusing project item I2: it holds more than the 100 field values asked for"));
}

TEST_F(HostileAnswers, PurposeOptionsPastTheBoundAreRefusedById) {
  // 4097 is one byte past the bound. O1 breaks it in its name and O2 in its colour, so both fields
  // are measured.
  const json options = json::array({{{"id", "O1"}, {"name", std::string(4097, 'n')}},
                                    {{"id", "O2"}, {"name", "Friend"}, {"color", std::string(4097, 'c')}},
                                    {{"id", "O3"}, {"name", "Press"}, {"color", "GREEN"}}});
  gh.ok({"api", "graphql"},
        json{{"data", {{"node", {{"fields", {{"nodes", {{{"name", "Purpose"}, {"options", options}}}}}}}}}}}.dump());
  testing::internal::CaptureStderr();
  auto read = project.fetch_single_select_field("PVT_1", "Purpose");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(read) << debug_form(read.error());
  // A refused option costs only itself, and the read as a whole succeeds.
  ASSERT_EQ(read->size(), 1u);
  EXPECT_EQ(read->front().id, "O3");
  // The lines name the option by id and leave out the long text, which would otherwise fill the
  // log.
  EXPECT_EQ(log,
            "[gh-cli] Refusing option O1: a field over 4096 bytes\n"
            "[gh-cli] Refusing option O2: a field over 4096 bytes\n");
}

TEST_F(HostileAnswers, IssuesAndCommentsPastTheirBoundsAreRefusedByName) {
  // One byte past the 4096 allowed for short texts. Used below as an issue title and as an
  // author's login.
  const std::string title(4097, 't');
  // 65537 bytes, one past the 64 KiB allowed for a body.
  const std::string body(64 * 1024 + 1, 'b');
  // The note's text alone is 64 KiB, so the marker and quote signs around it push the body over
  // the bound.
  const std::string note_body = "`mw-note`\n\n> _" + std::string(64 * 1024, 'n') + "_";
  // Issue 1 fails by its title and issue 2 by its body. Issue 3 sits exactly on the bound.
  gh.ok({"issue", "list"},
        json::array({{{"number", 1}, {"title", title}, {"body", ""}, {"url", "u"}},
                     {{"number", 2}, {"title", "T"}, {"body", body}, {"url", "u"}},
                     {{"number", 3}, {"title", "T"}, {"body", std::string(64 * 1024, 'b')}, {"url", "u"}}})
            .dump());
  gh.ok({"api"}, json::array({{{"number", 7}, {"id", 70}, {"title", "T"}, {"body", body}},
                              {{"number", 8}, {"id", 80}, {"title", "T"}, {"body", "x"}}})
                     .dump());
  // IC_1 is too long in its body and IC_2 in its author's login. IC_3 is the one to keep.
  gh.ok({"issue", "view"}, json{{"comments",
                                 {{{"id", "IC_1"}, {"body", note_body}, {"author", {{"login", "ana"}}}},
                                  {{"id", "IC_2"}, {"body", "`mw-note`\n\n> _ok_"}, {"author", {{"login", title}}}},
                                  {{"id", "IC_3"}, {"body", "`mw-note`\n\n> _ok_"}, {"author", {{"login", "bo"}}}}}}}
                               .dump());

  testing::internal::CaptureStderr();
  // The three listings read their answers through different gh commands, and all of them must
  // apply the bounds.
  auto rows = issues.list_issues("mw-card");
  auto subs = issues.list_sub_issues(5);
  auto notes = issues.list_issue_comments(5);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rows && subs && notes);
  ASSERT_EQ(rows->rows.size(), 1u);
  EXPECT_EQ(rows->rows.front().number, 3u);  // a body of exactly 64 KiB is kept
  ASSERT_EQ(subs->rows.size(), 1u);
  EXPECT_EQ(subs->rows.front().number, 8u);
  // The sub-issue list has to admit that number 7 was dropped.
  EXPECT_FALSE(subs->whole());
  ASSERT_EQ(notes->rows.size(), 1u);
  EXPECT_EQ(notes->rows.front().author, "bo");
  EXPECT_EQ(notes->left_out.size(), 2u);
  for (const char* refused : {"issue #1:", "issue #2:", "issue #7:", "comment IC_1:", "comment IC_2:"})
    EXPECT_THAT(log, HasSubstr(std::string("[GhIssuesClient] Refusing ") + refused)) << log;
  EXPECT_THAT(log, Not(HasSubstr("#3"))) << log;
}

// One items page of one item whose one text field holds `text`.
std::string endless_page(const std::string& cursor, const std::string& text = "a") {
  // The page around this item says that another one follows, whatever the cursor, so a listing fed
  // with such pages ends only by one of its own bounds.
  json node = {{"id", "I"}, {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", text}}}}}}};
  return json{
      {"data",
       {{"node",
         {{"items", {{"pageInfo", {{"hasNextPage", true}, {"endCursor", cursor}}}, {"nodes", json::array({node})}}}}}}}}
      .dump();
}

TEST_F(HostileAnswers, EndlessAndRepeatingCursorsFailTheListingWithinItsBounds) {
  // 4001 bytes, just below the 4096 allowed for one cursor, so the total is what gets exceeded.
  const auto cursor = [](char n) { return std::string(4000, 'x') + n; };
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> next;  // cursor asked for -> cursor answered
    std::string first;                                      // the first page's cursor
    http::PageBounds bounds;
    // How many pages are fetched before the listing gives up. The error text must state the same
    // number.
    std::size_t calls;
    std::string why;
  };
  // In the cycle the first page gives c1, asking for c1 gives c2, and asking for c2 gives c1
  // again: three calls, and the repeat is seen. For the cursor bytes, two cursors make 8002 and
  // stay within 10000, while the third brings 12003. The cursor of 4097 bytes is refused on the
  // first page, before it is ever sent.
  const std::vector<Case> cases = {
      {"same cursor", {{"c1", "c1"}}, "c1", {}, 2, "repeated an earlier page's cursor"},
      {"a cycle", {{"c1", "c2"}, {"c2", "c1"}}, "c1", {}, 3, "repeated an earlier page's cursor"},
      {"new cursors", {{"c1", "c2"}, {"c2", "c3"}, {"c3", "c4"}}, "c1", {.max_pages = 3}, 3, "more than 3 pages"},
      {"rows past the bytes", {{"c1", "c2"}}, "c1", {.max_bytes = 10}, 1, "more than 10 bytes of rows"},
      // Each cursor is kept to spot a repeat, so the bytes count them too.
      {"cursors past the bytes",
       {{cursor('1'), cursor('2')}, {cursor('2'), cursor('3')}, {cursor('3'), cursor('4')}},
       cursor('1'),
       {.max_bytes = 10'000},
       3,
       "more than 10000 bytes of rows and cursors"},
      {"a cursor past 4 KiB", {}, std::string(4097, 'c'), {}, 1, "a cursor of more than 4096 bytes"},
  };
  for (const Case& c : cases) {
    // A fresh environment and fake for each case, so that neither rules nor the count of calls
    // carry over.
    test::TempEnv case_env;
    test::FakeGh case_gh(case_env);
    // Twenty bytes of text pass the bound of 10 on the first page. Elsewhere one byte keeps the
    // rows from reaching a bound.
    const std::string text(c.bounds.max_bytes == 10 ? 20 : 1, 'x');
    // A follow-up request is matched by the cursor it carries.
    for (const auto& [asked, answered] : c.next) {
      case_gh.on({.args_prefix = {"api", "graphql"},
                  .stdout_text = endless_page(answered, text),
                  .contains = {"cursor=" + asked}});
    }
    // Added last, as it matches any graphql call: the first page, which is asked for without a
    // cursor, falls through to it.
    case_gh.ok({"api", "graphql"}, endless_page(c.first, text));
    testing::internal::CaptureStderr();
    auto rows = GhCliClient("gh", c.bounds).fetch_project_rows("P", "");
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(rows) << c.name;
    EXPECT_THAT(rows.error().text,
                testing::StartsWith(fmt::format("the project items listing stopped after page {}: ", c.calls)))
        << c.name;
    EXPECT_THAT(rows.error().text, HasSubstr(c.why)) << c.name;
    // No further page is requested once a bound is hit.
    EXPECT_EQ(case_gh.calls().size(), c.calls) << c.name;
  }
}

// gh's error output may run to the capture cap; what the error value and
// its log line carry of it stays a few KiB, with the whole length noted.
TEST_F(HostileAnswers, A30MiBErrorOutputIsCutInTheErrorAndItsLogLine) {
  // 31,457,280 bytes, below the 32 MiB at which run_gh would end the call and report that instead.
  const std::size_t size = std::size_t{30} << 20;
  // The project call goes through `gh api`. Both prefixes are covered, so each call below meets
  // the huge error output.
  gh.fail({"api"}, std::string(size, 'e')).fail({"issue"}, std::string(size, 'e'));
  const std::vector<std::pair<std::string, std::function<std::string()>>> cases = {
      {"project", [&] { return debug_form(project.fetch_field_id("P", "x").error()); }},
      {"issues", [&] { return debug_form(issues.update_issue_body(7, "b").error()); }},
      {"issues display", [&] { return to_string(issues.add_comment(7, "b").error()); }},
  };
  for (const auto& [name, run] : cases) {
    const std::string text = run();
    // Checked first and with ASSERT, so that a failure stops here instead of printing megabytes in
    // the matcher's message below.
    ASSERT_LT(text.size(), 5000u) << name;
    // The cut is marked with the full length, which tells a reader how much is missing.
    EXPECT_THAT(text, HasSubstr(fmt::format("… ({} bytes)", size))) << name;
    testing::internal::CaptureStderr();
    // Logs the text as a caller would, to show that the line stays as short as the error.
    logf("[sync] GitHub ingest FAILED: {}", text);
    EXPECT_LT(testing::internal::GetCapturedStderr().size(), 5000u) << name;
  }
}

// Every account can read a running child's command line: a person's name or
// prescription value reaches gh only on its standard input.
TEST_F(HostileAnswers, NoPersonsTextIsOnGhsCommandLine) {
  // Distinctive marks, so a search for a part of them finds the name or the value wherever it
  // turns up.
  const std::string name = "Zelda Quartermain - (no products) [5551]";
  const std::string rx = "RX-MARK-+2.75";
  gh.ok(test::kIssueCreate, test::created_issue(57, 5700)).ok({"api"}, "{}");
  // Each entry returns true when its call went as planned. The draft item gets "{}" back, so its
  // error about something missing is the expected end and shows that gh was reached.
  const std::vector<std::pair<std::string, std::function<bool()>>> cases = {
      {"issue create", [&] { return issues.create_issue(name, rx, kCardLabel).has_value(); }},
      {"title edit", [&] { return issues.update_issue_title(57, name).has_value(); }},
      {"field write", [&] { return project.update_field_text("P", "I", "F", rx).has_value(); }},
      {"draft item", [&] { return project.create_draft_item("P", name).error().text.starts_with("missing"); }},
  };
  for (const auto& [call, run] : cases) EXPECT_TRUE(run()) << call;
  const auto calls = gh.calls();
  // One call for each case, which is what lets calls[i] be paired with cases[i] below.
  ASSERT_EQ(calls.size(), cases.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    for (const std::string& arg : calls[i].args) {
      EXPECT_THAT(arg, Not(HasSubstr("Quartermain"))) << cases[i].first;
      EXPECT_THAT(arg, Not(HasSubstr("RX-MARK"))) << cases[i].first;
    }
    // Absence from the arguments would also hold if the text had been dropped, so it must be found
    // in what gh was handed.
    const std::string handed = handed_input(calls[i]);
    EXPECT_TRUE(handed.contains("Quartermain") || handed.contains("RX-MARK")) << cases[i].first;
  }
}

}  // namespace
}  // namespace mw::github
