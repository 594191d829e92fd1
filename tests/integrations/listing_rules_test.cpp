// Every listing keeps one rule, whichever peer it reads: a row refused on the
// way to the store, or a page longer than asked, leaves the listing partial
// with the rows it read whole; a paged read stopped by its page bound or by a
// cursor it was given before fails, and hands back no row at all.
#include <gmock/gmock.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "integrations/discord/user_client.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issues_client.h"
#include "integrations/shopify/graphql_client.h"
#include "integrations/sync/github_ingest.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// What a listing came to: failed with a reason, or its rows and what it left out.
struct Outcome {
  bool failed = false;
  std::size_t rows = 0;
  std::string why;  // the error, or the summary of what was left out; empty when whole
};

// One name over the four error types, so that outcome_of can turn any client's error into text by
// overload. A listing with a new error type needs its own overload here before the template
// compiles for it.
std::string text_of(const github::GhCliError& e) { return e.text; }
std::string text_of(const github::GhIssuesError& e) { return github::to_string(e); }
std::string text_of(const shopify::ShopifyError& e) { return shopify::to_string(e); }
std::string text_of(const std::string& e) { return e; }

// Takes any expected-like result whose value has `rows` and `left_out`. On failure there is no
// value to look into, so rows is set to 0 and `why` holds the error. On success `why` is the
// summary of left_out, so a partial listing counts as not failed.
template <class Read>
Outcome outcome_of(const Read& read) {
  if (!read) return {.failed = true, .rows = 0, .why = text_of(read.error())};
  return {.failed = false, .rows = read->rows.size(), .why = http::left_out_summary(read->left_out)};
}

// The title is a json rather than a string, so a case can pass any value. It sits in a field value
// whose field is named "Title", the shape a board's column takes in the answer.
json project_item(const std::string& id, json title = "Ann") {
  return {{"id", id}, {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", std::move(title)}}}}}}};
}

// Without `next` the page says that nothing follows and carries no endCursor key. With it,
// hasNextPage is true and the cursor is given, so the two can't disagree.
std::string items_page(json nodes, const std::optional<std::string>& next = std::nullopt) {
  json info = {{"hasNextPage", next.has_value()}};
  if (next) info["endCursor"] = *next;
  return json{{"data", {{"node", {{"items", {{"pageInfo", info}, {"nodes", std::move(nodes)}}}}}}}}.dump();
}

// Both ids are texts, as the order reader demands: store_order(3) has the id "3". The same id as a
// number gets the order refused.
json store_order(int n) { return {{"legacyResourceId", std::to_string(n)}, {"customer", {{"legacyResourceId", "7"}}}}; }

std::string orders_page(json nodes, const std::optional<std::string>& next = std::nullopt) {
  json info = {{"hasNextPage", next.has_value()}};
  if (next) info["endCursor"] = *next;
  return json{{"data", {{"orders", {{"pageInfo", info}, {"nodes", std::move(nodes)}}}}}}.dump();
}

// Each listing's gh calls answered by a fresh fake gh, its store and Discord
// requests by the mock server's `answer` for the request's variables.
struct ListingRules : RemoteTest {
  // The handlers call `answer` when a request arrives, not when they are registered, so each case
  // can replace it after the server has started.
  void SetUp() override {
    server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           // A body without variables gives an empty object, so `answer` can look
                           // up a cursor without first testing for one.
                           answer_json(res, answer(json::parse(req.body).value("variables", json::object())));
                         });
    // This request is a GET with no variables, so `answer` gets an empty object.
    server.routes().Get("/api/v10/users/@me/guilds", [this](const httplib::Request&, httplib::Response& res) {
      answer_json(res, answer(json::object()));
    });
    start();
  }

  // Must be set before a case sends an HTTP request, because calling an empty std::function
  // throws. The cases store lambdas that refer to locals of the test body, so it may be called
  // only while that body runs.
  std::function<std::string(const json& variables)> answer;
};

TEST_F(ListingRules, ARefusedRowOrALongPageIsPartialAndABoundOrARepeatedCursorFails) {
  const http::PageBounds three_pages{.max_pages = 3};
  const auto orders = [&](http::PageBounds bounds) {
    return outcome_of(shopify::ShopifyGraphqlClient("merro-win", "shpat", bounds).fetch_tagged_orders("merro-win"));
  };
  // Store pages whose cursor names the next one; `repeat` answers c1 again.
  const auto endless_orders = [](bool repeat) {
    // The first request has no cursor and counts as c0: it gets order 0 and the cursor c1. Asked
    // with c1, the endless form answers order 1 and c2, and so on without end; the repeating form
    // answers order 1 and c1 again, a cursor already given.
    return [repeat](const json& vars) {
      const std::string asked = vars.value("cursor", "c0");
      const int n = std::stoi(asked.substr(1));
      return orders_page(json::array({store_order(n)}), "c" + std::to_string(repeat ? 1 : n + 1));
    };
  };
  // Each list is one row longer than the count its case expects to be kept: 51 orders for 50, 101
  // items for 100, 1001 issues for 1000, 101 sub-issues for 100 and 201 guilds for 200.
  json many_orders = json::array();
  for (int i = 0; i < 51; ++i) many_orders.push_back(store_order(i));
  json many_items = json::array();
  for (int i = 0; i < 101; ++i) many_items.push_back(project_item("I" + std::to_string(i)));
  json many_issues = json::array();
  for (int i = 1; i <= 1001; ++i) many_issues.push_back({{"number", i}, {"title", "T"}, {"body", ""}, {"url", "u"}});
  json many_subs = json::array();
  for (int i = 1; i <= 101; ++i) many_subs.push_back({{"number", i}, {"id", i}, {"title", "T"}, {"body", ""}});
  json many_guilds = json::array();
  for (int i = 1; i <= 201; ++i) many_guilds.push_back({{"id", std::to_string(i)}, {"name", "g"}});

  // `gh` prepares the answers, either as rules of the fake gh or by setting the server's `answer`;
  // `run` then makes the call. `why` is matched as a part of the outcome's text, so an empty one
  // would match anything.
  struct Case {
    std::string name;
    std::function<void(FakeGh&)> gh;  // the fake gh's rules, first match answering
    std::function<Outcome()> run;
    bool failed;
    std::size_t rows;
    std::string why;
  };
  // Both clients are shared by the cases and built before any FakeGh exists. They are given just
  // the command's name.
  const github::GhCliClient project{"gh"};
  const github::GhIssuesClient issues{"gh"};
  const std::vector<Case> cases = {
      {"project items: a refused row",
       [](FakeGh& gh) {
         // The second item's id is a number, so that item is refused and I1 remains.
         gh.ok({"api", "graphql"}, items_page(json::array({project_item("I1"), {{"id", 7}}})));
       },
       [&] { return outcome_of(project.fetch_project_rows("P", "")); }, false, 1, "refused item"},
      {"project ingest: a row without a key",
       [](FakeGh& gh) {
         // I2 has a Title of one space. The ingest counts a blank key as missing, leaves the row
         // out and names it by its id.
         gh.ok({"api", "graphql"}, items_page(json::array({project_item("I1"), project_item("I2", " ")})));
       },
       [&] {
         // The ingest's rows and left_out sit one level down, in `recipients`, so outcome_of
         // doesn't fit and the outcome is built by hand.
         auto ingest = sync::ingest_project_recipients(project, "P", "", {});
         if (!ingest) return Outcome{.failed = true, .rows = 0, .why = ingest.error().text};
         return Outcome{.failed = false,
                        .rows = ingest->recipients.rows.size(),
                        .why = http::left_out_summary(ingest->recipients.left_out)};
       },
       false, 1, "refused item I2: missing Title"},
      {"project items: more rows than asked",
       [&](FakeGh& gh) {
         gh.ok({"api", "graphql"}, items_page(many_items));
       },
       [&] { return outcome_of(project.fetch_project_rows("P", "")); }, false, 100,
       "more than the 100 items asked for"},
      {"project items: the page bound",
       [](FakeGh& gh) {
         // The rules tied to a cursor must come before the general one, which matches any graphql
         // call and would answer them all with c1. The first call has no cursor and gets I0 and
         // c1; c1 gives I1 and c2, c2 gives I2 and c3. That is three pages with more still
         // claimed.
         for (int n = 1; n <= 3; ++n)
           gh.on({.args_prefix = {"api", "graphql"},
                  .stdout_text =
                      items_page(json::array({project_item("I" + std::to_string(n))}), "c" + std::to_string(n + 1)),
                  .contains = {"cursor=c" + std::to_string(n)}});
         gh.ok({"api", "graphql"}, items_page(json::array({project_item("I0")}), "c1"));
       },
       [&] { return outcome_of(github::GhCliClient("gh", three_pages).fetch_project_rows("P", "")); }, true, 0,
       "more than 3 pages"},
      {"project items: a repeated cursor",
       [](FakeGh& gh) {
         // The first page gives c1, and the page asked for with c1 gives c1 again. Following it
         // would read the same page forever.
         gh.on({.args_prefix = {"api", "graphql"},
                .stdout_text = items_page(json::array({project_item("I1")}), "c1"),
                .contains = {"cursor=c1"}});
         gh.ok({"api", "graphql"}, items_page(json::array({project_item("I0")}), "c1"));
       },
       [&] { return outcome_of(project.fetch_project_rows("P", "")); }, true, 0, "repeated an earlier page's cursor"},
      {"orders: a refused row",
       [&](FakeGh&) {
         // Order 2 has a number for its id, so it is refused and order 1 is kept.
         answer = [](const json&) {
           return orders_page(json::array({store_order(1), {{"legacyResourceId", 2}, {"customer", json::object()}}}));
         };
       },
       [&] { return orders({}); }, false, 1, "refused order"},
      {"orders: more rows than asked", [&](FakeGh&) { answer = [&](const json&) { return orders_page(many_orders); }; },
       [&] { return orders({}); }, false, 50, "more than the 50 orders asked for"},
      {"orders: the page bound", [&](FakeGh&) { answer = endless_orders(false); }, [&] { return orders(three_pages); },
       true, 0, "more than 3 pages"},
      {"orders: a repeated cursor", [&](FakeGh&) { answer = endless_orders(true); }, [&] { return orders({}); }, true,
       0, "repeated an earlier page's cursor"},
      {"issues: a refused row",
       [](FakeGh& gh) {
         // The title of 4097 bytes gets issue 2 refused. Its number could still be read, so the
         // summary names it as #2.
         gh.ok({"issue", "list"},
               json::array({{{"number", 1}, {"title", "T"}, {"body", ""}, {"url", "u"}},
                            {{"number", 2}, {"title", std::string(4097, 't')}, {"body", ""}, {"url", "u"}}})
                   .dump());
       },
       [&] { return outcome_of(issues.list_issues("mw-card")); }, false, 1, "refused issue #2"},
      {"issues: more rows than asked",
       [&](FakeGh& gh) {
         gh.ok({"issue", "list"}, many_issues.dump());
       },
       [&] { return outcome_of(issues.list_issues("mw-card")); }, false, 1000, "stopped at 1000 issues"},
      {"sub-issues: a refused row",
       [](FakeGh& gh) {
         // The second row's number is a text, so it can't name the row. The summary uses the row's
         // position counted from zero, hence 1.
         gh.ok({"api"}, json::array({{{"number", 1}, {"id", 10}}, {{"number", "2"}, {"id", 20}}}).dump());
       },
       [&] { return outcome_of(issues.list_sub_issues(5)); }, false, 1, "refused sub-issue 1"},
      {"sub-issues: more rows than asked", [&](FakeGh& gh) { gh.ok({"api"}, many_subs.dump()); },
       [&] { return outcome_of(issues.list_sub_issues(5)); }, false, 100, "held more than 100 rows"},
      {"comments: a refused row",
       [](FakeGh& gh) {
         // The second comment's body is a number. Its id is readable, so the refusal names IC_2,
         // and IC_1 is kept.
         gh.ok({"issue", "view"},
               json{{"comments",
                     {{{"id", "IC_1"}, {"body", "`mw-note`\n\n> _ok_"}, {"author", {{"login", "ana"}}}},
                      {{"id", "IC_2"}, {"body", 5}, {"author", {{"login", "bo"}}}}}}}
                   .dump());
       },
       [&] { return outcome_of(issues.list_issue_comments(5)); }, false, 1, "comment IC_2"},
      {"guilds: a refused row",
       [&](FakeGh&) {
         // The second guild's id is a number, so the refusal names it by its position from zero,
         // which is 1.
         answer = [](const json&) {
           return json::array({{{"id", "1"}, {"name", "a"}}, {{"id", 2}, {"name", "b"}}}).dump();
         };
       },
       [] { return outcome_of(discord::list_bot_guilds("bot")); }, false, 1, "refused guild 1"},
      {"guilds: more rows than asked", [&](FakeGh&) { answer = [&](const json&) { return many_guilds.dump(); }; },
       [] { return outcome_of(discord::list_bot_guilds("bot")); }, false, 200, "stopped at 200 guilds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the fake gh that is built on it, so it is destroyed after it. Both are new
    // for each case, so no rule of an earlier case can answer a later one.
    TempEnv case_env;
    FakeGh case_gh(case_env);
    c.gh(case_gh);
    ::testing::internal::CaptureStderr();
    // The clients log what they refuse. The capture around the call keeps those lines out of the
    // test's output, and the text is dropped.
    const Outcome got = c.run();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(got.failed, c.failed) << got.why;
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_THAT(got.why, HasSubstr(c.why));
  }
}

}  // namespace
}  // namespace mw::test
