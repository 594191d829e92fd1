/*
 * Exercises GhCliClient against a fake gh, and the items-page parser and recipient conversion
 * directly on JSON text. The client tests first register rules holding canned answers, then run an
 * operation and compare its result, and in places the recorded requests and the captured stderr.
 * The order of rules matters: the first one that matches answers, and a rule with `times = 1`
 * drops out once used, so one-shot rules act as a queue with an unlimited rule as the fallback.
 * Listings have two outcomes to tell apart: an error for an unusable answer, and a partial result
 * whose `whole()` is false.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "integrations/github/gh_cli_client.h"
#include "integrations/github/project_items_page.h"
#include "integrations/github/project_recipients.h"
#include "platform/field_bounds.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using Args = std::vector<std::string>;
using nlohmann::json;
using testing::HasSubstr;

// One items page as GitHub answers it; `cursor` null for none.
std::string items_page(json nodes, bool has_next, json cursor) {
  // The nested braces become JSON objects because each inner list is a pair starting with a
  // string. A null `cursor` is still written, as `"endCursor": null`; tests that need the member
  // absent or of a wrong type build `pageInfo` themselves.
  return json{{"data",
               {{"node",
                 {{"items",
                   {{"pageInfo", {{"hasNextPage", has_next}, {"endCursor", cursor}}}, {"nodes", std::move(nodes)}}}}}}}}
      .dump();
}

// Carries exactly one field value, Title, which is why the log checks expect `fields=1` for such a
// row.
json item(const std::string& id, const std::string& title) {
  return {{"id", id}, {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", title}}}}}}};
}

// Drops the value type of a result, so that operations returning different types fit in one table
// of functions. An empty optional means the operation succeeded.
template <class T>
std::optional<GhCliError> failure(const ProjectResult<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// GoogleTest builds a new fixture object for each test, so the client is new each time as well.
struct ProjectClientTest : GhFixture {
  GhCliClient client{"gh"};

  // The request a graphql call handed gh: nothing of it on the command
  // line, all of it on standard input.
  json request(const test::GhCall& call) const {
    // Three fixed arguments plus the one that says where `--input` reads from. An id or text
    // passed on the command line would change this count.
    EXPECT_EQ(call.args.size(), 4u);
    EXPECT_EQ(Args(call.args.begin(), call.args.begin() + 3), (Args{"api", "graphql", "--input"}));
    // Parses without exceptions: malformed input yields a discarded value instead of throwing.
    return json::parse(handed_input(call), nullptr, false);
  }
  std::string query(const test::GhCall& call) const { return request(call).value("query", ""); }
  json variables(const test::GhCall& call) const { return request(call).value("variables", json()); }
};

// Follows the cursor chain over three requests: no cursor gives I1 and I2, c1 gives I3, c2 gives
// I4. The last page still carries a cursor, c3, but its `hasNextPage` is false, so no fourth
// request may follow.
TEST_F(ProjectClientTest, PagesUntilNoCursorAndLogsEachPage) {
  // Cursor rules first: the first matching rule answers.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I3", "c")}), true, "c2"),
         .contains = {"cursor=c1"}});
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I4", "d")}), false, "c3"),
         .contains = {"cursor=c2"}});
  // Has no `contains` condition, so it would match the later requests too. It must stay behind the
  // two cursor rules, or every request would get the first page again.
  gh.ok({"api", "graphql"}, items_page(json::array({item("I1", "a"), item("I2", "b")}), true, "c1"));

  testing::internal::CaptureStderr();
  auto rows = client.fetch_project_rows("PVT_1", "");
  // Ends the capture before the first ASSERT, which returns from the test on failure and would
  // otherwise leave stderr captured.
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rows) << debug_form(rows.error());
  EXPECT_TRUE(rows->whole());
  // 2 + 1 + 1 rows, kept in page order, so index 3 is the only item of the third page.
  ASSERT_EQ(rows->rows.size(), 4u);
  EXPECT_EQ(rows->rows[0].item_id, "I1");
  EXPECT_EQ(rows->rows[3].item_id, "I4");
  EXPECT_EQ(rows->rows[1].fields.at("Title"), "b");

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  // The whole variables object is compared, so the first request must leave `cursor` out
  // altogether; sending it as null would fail here.
  EXPECT_EQ(variables(calls[0]), (json{{"project", "PVT_1"}}));
  EXPECT_EQ(variables(calls[1]), (json{{"project", "PVT_1"}, {"cursor", "c1"}}));
  EXPECT_EQ(variables(calls[2]), (json{{"project", "PVT_1"}, {"cursor", "c2"}}));
  EXPECT_THAT(query(calls[0]), HasSubstr("items(first: 100, after: $cursor)"));
  // Matches the line break and the indentation of the query text too, so reformatting the query
  // needs a change here.
  EXPECT_THAT(query(calls[0]), HasSubstr("fieldValues(first: 100) {\n            pageInfo { hasNextPage }"));
  EXPECT_TRUE(query(calls[0]).starts_with("\nquery($project: ID!, $cursor: String) {"));

  EXPECT_THAT(log, HasSubstr("[gh-cli] Parsed 2 rows from this page, has_next=true\n"
                             "[gh-cli]   Row 0: item_id=I1, fields=1\n"
                             "[gh-cli]   Row 1: item_id=I2, fields=1\n"));
  // Row numbers start again at 0 on each page: I4 is the fourth row of the listing but Row 0 of
  // its page.
  EXPECT_THAT(log, HasSubstr("[gh-cli] Parsed 1 rows from this page, has_next=false\n"
                             "[gh-cli]   Row 0: item_id=I4"));
  EXPECT_THAT(log, HasSubstr("[gh-cli] API response: "));
}

TEST_F(ProjectClientTest, PageWithoutCursorEndsPagingAndEmptyProjectIsOneRequest) {
  // Answers only the first fetch; the second one then falls through to the empty page below. The
  // page claims a successor but gives no cursor to ask for it with, so paging has to stop with one
  // row and a listing that is not whole.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I1", "a")}), true, nullptr),
         .times = 1});
  gh.ok({"api", "graphql"}, items_page(json::array(), false, nullptr));

  auto one = client.fetch_project_rows("P", "");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->rows.size(), 1u);
  EXPECT_FALSE(one->whole());  // GitHub said more follow
  testing::internal::CaptureStderr();
  auto none = client.fetch_project_rows("P", "");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(none);
  // An empty project is a complete result, unlike the cut listing above: no rows, yet whole.
  EXPECT_TRUE(none->rows.empty() && none->whole());
  EXPECT_THAT(log, HasSubstr("Parsed 0 rows from this page, has_next=false"));
  // One request for each of the two fetches, so the missing cursor led to no further request.
  EXPECT_EQ(gh.calls().size(), 2u);
}

// The rows' fields hold names, e-mails and prescription values: a sync logs
// counts and item ids only.
TEST_F(ProjectClientTest, LogsNoFieldValue) {
  json node = {{"id", "I1"},
               {"fieldValues",
                {{"nodes",
                  {{{"field", {{"name", "Shopify Profile URL"}}}, {"text", "anna@example.org"}},
                   {{"field", {{"name", "Vision Rx - OD"}}}, {"text", "SPH -2.25"}}}}}}};
  gh.ok({"api", "graphql"}, items_page(json::array({node}), false, nullptr));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(client.fetch_project_rows("P", ""));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[gh-cli]   Row 0: item_id=I1, fields=2\n"));
  // "Shopify" occurs only in a field's name, so this also keeps column names out of the log, not
  // just their values.
  for (const char* value : {"anna@example.org", "SPH -2.25", "Shopify"})
    EXPECT_THAT(log, testing::Not(HasSubstr(value)));
}

// Of the six values of I1, four entries remain. Purpose gives its option name and a second entry,
// `Purpose_color`; the URL value gives `github_profile_url`; the later Title replaces the earlier
// one. The empty object adds nothing, and neither does the Vision Rx value: its `text` is null and
// the reader does not fall back to `name`.
TEST(ProjectItemsPage, ReadsTextAndSingleSelectValues) {
  const json nodes = json::array({
      {{"id", "I1"},
       {"fieldValues",
        {{"nodes",
          {{{"field", {{"name", "Purpose"}}}, {"name", "Friend"}, {"color", "GREEN"}},
           {{"field", {{"name", "Vision Rx - OS"}}}, {"text", nullptr}, {"name", "ignored"}},
           {{"field", {{"name", "github_profile_url"}}}, {"url", "https://x"}},
           json::object(),
           {{"field", {{"name", "Title"}}}, {"text", "first"}},
           {{"field", {{"name", "Title"}}}, {"text", "second"}}}}}}},
      {{"id", "I2"}, {"fieldValues", json::object()}},
  });
  auto page = parse_project_items_page(items_page(nodes, false, nullptr));
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE(page->items.whole());
  ASSERT_EQ(page->items.rows.size(), 2u);
  const auto& fields = page->items.rows[0].fields;
  EXPECT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields.at("Purpose"), "Friend");
  EXPECT_EQ(fields.at("Purpose_color"), "GREEN");
  EXPECT_EQ(fields.at("github_profile_url"), "https://x");
  EXPECT_EQ(fields.at("Title"), "second");
  EXPECT_FALSE(fields.contains("Vision Rx - OS"));
  // An item without field values is still a row, with an empty map, and the page still counts as
  // whole.
  EXPECT_EQ(page->items.rows[1].item_id, "I2");
  EXPECT_TRUE(page->items.rows[1].fields.empty());

  // The two messages tell apart a project node that is null and an items object that lacks its
  // list.
  EXPECT_EQ(parse_project_items_page(R"({"data": {"node": null}})").error(), "missing /data/node/items");
  EXPECT_EQ(parse_project_items_page(R"({"data": {"node": {"items": {}}}})").error(), "missing nodes array");
  // Only the prefix is compared, as the rest is the detail of the particular parse error.
  EXPECT_TRUE(parse_project_items_page("<html>").error().starts_with("JSON parse error: "));
}

// A field the program never reads is never looked at: a long "Notes" column
// or one of a type of its own once refused the recipient's item, and with it
// every sync ("refused item PVTI_alice: a field over 4096 bytes").
TEST(ProjectItemsPage, AFieldTheProgramDoesNotReadNeverRefusesTheItem) {
  // Notes is over the limit (5000 bytes against 4096), Budget has a number as text, and Tags has a
  // list as name and a number as color. The two fields that are read, Title and Vision Rx - OD,
  // surround them, so reading has to continue past all three.
  const json nodes = json::array({
      {{"id", "PVTI_alice"},
       {"fieldValues",
        {{"nodes",
          {{{"field", {{"name", "Title"}}}, {"text", "Alice"}},
           {{"field", {{"name", "Notes"}}}, {"text", std::string(5000, 'n')}},
           {{"field", {{"name", "Budget"}}}, {"text", 12}},
           {{"field", {{"name", "Tags"}}}, {"name", json::array({"a"})}, {"color", 3}},
           {{"field", {{"name", "Vision Rx - OD"}}}, {"text", "-1.25"}}}}}}},
  });
  auto page = parse_project_items_page(items_page(nodes, false, nullptr));
  ASSERT_TRUE(page) << page.error();
  EXPECT_TRUE(page->items.whole());
  ASSERT_EQ(page->items.rows.size(), 1u);
  // Compares the whole map, so an entry for an unread column, such as a `Tags_color`, would fail
  // too.
  EXPECT_EQ(page->items.rows[0].fields,
            (std::unordered_map<std::string, std::string>{{"Title", "Alice"}, {"Vision Rx - OD", "-1.25"}}));
}

// Every field the recipients are made of reaches them through the page
// reader, which reads only the fields of the bounds table: a field the
// conversion reads but the table lacks would be dropped here.
TEST(ProjectItemsPage, EveryFieldOfARecipientIsRead) {
  // Builds one value per entry of the bounds table, so a new entry is covered without touching
  // this loop. Most values are the field's name plus " value", which shows later that the text
  // arrived.
  json values = json::array();
  for (const bounds::FieldBound& field : bounds::kProjectFields) {
    json value = {{"field", {{"name", field.field}}}, {"text", std::string(field.field) + " value"}};
    // Two fields need realistic content because the conversion derives something from them: the
    // profile URL ending in "Alice" yields the key "alice", and the option color GREEN yields
    // "#4caf50". Purpose is replaced as a whole since a single select carries `name` and `color`,
    // not `text`.
    if (field.field == "github_profile_url") value["text"] = "https://github.com/Alice";
    if (field.field == "Purpose") value = {{"field", {{"name", "Purpose"}}}, {"name", "Friend"}, {"color", "GREEN"}};
    values.push_back(std::move(value));
  }
  auto page = parse_project_items_page(
      items_page(json::array({{{"id", "PVTI_alice"}, {"fieldValues", {{"nodes", values}}}}}), false, nullptr));
  ASSERT_TRUE(page) << page.error();
  const ProjectRecipients read = project_rows_to_recipients(page->items.rows);
  ASSERT_EQ(read.recipients.size(), 1u);
  const ProjectRecipient& alice = read.recipients[0];
  EXPECT_EQ(alice.recipient_key, "alice");
  EXPECT_EQ(alice.purpose, "Friend");
  EXPECT_EQ(alice.purpose_color, "#4caf50");
  // Only the ending is compared, because column names differ from member names, as with "Shopify
  // Profile URL". `value_or("")` turns a member that was never filled into a failed match instead
  // of a read of an empty optional.
  for (const std::optional<std::string>* member :
       {&alice.discord_username, &alice.discord_user_id, &alice.avatar_hash, &alice.avatar_gh_sha,
        &alice.shopify_profile_url, &alice.vision_rx_od, &alice.vision_rx_os})
    EXPECT_THAT(member->value_or(""), testing::EndsWith(" value"));
  EXPECT_EQ(alice.product_names, std::vector<std::string>{"product_names value"});
  EXPECT_EQ(alice.product_shopify_urls, std::vector<std::string>{"product_shopify_urls value"});
}

// A listing cut in any way keeps the items it read whole and says it is not
// the whole project; only an item's own fault lets the listing page on.
TEST_F(ProjectClientTest, AListingCutInAnyWayKeepsTheItemsReadWholeAndIsNotWhole) {
  // Appends to an item that already has a valid Title, so the added value is the item's only
  // fault.
  const auto with_value = [](const std::string& id, json value) {
    json node = item(id, "x");
    node["fieldValues"]["nodes"].push_back(std::move(value));
    return node;
  };
  const auto field = [](const std::string& name, json text) {
    return json{{"field", {{"name", name}}}, {"text", std::move(text)}};
  };
  // Unlike `items_page`, takes `pageInfo` as given, so a case can leave out members or give them
  // the wrong type.
  const auto page_of = [](json nodes, json info) {
    return json{{"data", {{"node", {{"items", {{"pageInfo", std::move(info)}, {"nodes", std::move(nodes)}}}}}}}};
  };
  const json more = {{"hasNextPage", true}, {"endCursor", "c1"}};
  const json last = {{"hasNextPage", false}, {"endCursor", nullptr}};
  json many = json::array();
  // Two items more than the 100 the query asks for.
  for (int i = 0; i < 102; ++i) many.push_back(item("I" + std::to_string(i), "x"));
  json beside_errors = page_of(json::array({item("I1", "a"), nullptr}), last);
  beside_errors["errors"] = json::array({{{"message", "Resource not accessible"}}});

  // `left_out` must occur in the first reason the listing reports. An empty `ids` marks the
  // oversized page, where the number of rows is checked instead of their ids.
  struct Case {
    const char* name;
    json first_page;
    std::vector<std::string> ids;  // every item read, the second page's included
    std::string left_out;
  };
  // The first seven cases have a fault in a single item: that item is dropped, the cursor is
  // followed, and I2 arrives from the second page. The last five concern the page or the answer as
  // a whole: the rows already read stay, but no second page is fetched, even where the cursor c1
  // is present.
  const std::vector<Case> cases = {
      {"an id that is a number",
       page_of(json::array({item("I1", "a"), {{"id", 7}}}), more),
       {"I1", "I2"},
       "refused item (no id): `id` is not a text"},
      {"an id with a zero-width space",
       page_of(json::array({item("I1", "a"), item("PVTI_b\u200bob", "b")}), more),
       {"I1", "I2"},
       "the item id holds a control, format or separator character"},
      {"an item without an id",
       page_of(json::array({item("I1", "a"), {{"fieldValues", json::object()}}}), more),
       {"I1", "I2"},
       "the item has no id"},
      {"a Title that is a number",
       page_of(json::array({with_value("I0", field("Title", 5)), item("I1", "a")}), more),
       {"I1", "I2"},
       "refused item I0: `text` is not a text"},
      {"a profile URL that is a list",
       page_of(json::array({with_value("I0", field("Shopify Profile URL", json::array({"u"}))), item("I1", "a")}),
               more),
       {"I1", "I2"},
       "refused item I0: `text` is not a text"},
      {"fieldValues that are a text",
       page_of(json::array({item("I1", "a"), {{"id", "I0"}, {"fieldValues", "x"}}}), more),
       {"I1", "I2"},
       "refused item I0: `fieldValues` is not an object"},
      {"field value nodes that are an object",
       page_of(json::array({item("I1", "a"), {{"id", "I0"}, {"fieldValues", {{"nodes", json::object()}}}}}), more),
       {"I1", "I2"},
       "refused item I0: `nodes` is not an array"},
      {"a hasNextPage that is a text",
       page_of(json::array({item("I1", "a")}), {{"hasNextPage", "true"}, {"endCursor", "c1"}}),
       {"I1"},
       "`hasNextPage` is not a boolean"},
      {"an endCursor that is a number",
       page_of(json::array({item("I1", "a")}), {{"hasNextPage", true}, {"endCursor", 7}}),
       {"I1"},
       "`endCursor` is not a text"},
      {"a next page without a cursor",
       page_of(json::array({item("I1", "a")}), {{"hasNextPage", true}}),
       {"I1"},
       "a next page without a cursor"},
      {"102 items on a page of 100", page_of(many, more), {}, "more than the 100 items asked for"},
      {"GraphQL errors beside the data", beside_errors, {"I1"}, "GraphQL errors: Resource not accessible"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own environment and fake, so an unlimited rule of an earlier case can't
    // answer a later one. The environment comes first because the fake is built on it, and it is
    // destroyed last.
    test::TempEnv case_env;
    test::FakeGh case_gh(case_env);
    case_gh.on({.args_prefix = {"api", "graphql"},
                .stdout_text = items_page(json::array({item("I2", "b")}), false, nullptr),
                .contains = {"cursor=c1"}});
    case_gh.ok({"api", "graphql"}, c.first_page.dump());
    testing::internal::CaptureStderr();
    auto listing = client.fetch_project_rows("P", "");
    // The text is not needed, but the capture must end here: GoogleTest allows one stderr capture
    // at a time, and the next case starts another.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(listing) << debug_form(listing.error());
    EXPECT_FALSE(listing->whole());
    ASSERT_FALSE(listing->left_out.empty());
    EXPECT_THAT(listing->left_out.front(), HasSubstr(c.left_out));
    std::vector<std::string> ids;
    for (const ProjectRow& row : listing->rows) ids.push_back(row.item_id);
    if (c.ids.empty()) {
      // The first 100 of the 102 items are kept. Following the cursor would have added I2 and made
      // it 101.
      EXPECT_EQ(ids.size(), 100u);
    } else {
      EXPECT_EQ(ids, c.ids);
    }
  }
}

// gh exits 0 when GitHub answers "errors": every read and write fails then,
// and a field write answered so is no success.
TEST_F(ProjectClientTest, AnAnswerWithGraphQLErrorsFailsWhateverTheExitStatus) {
  // The second error has no `message`, so the joined text must read "Field is read only; (no
  // message)".
  const std::string errors = R"("errors":[{"message":"Field is read only"},{"type":"FORBIDDEN"}])";
  // The data beside the errors is complete: the field Purpose with its id here, and the new item's
  // id in the draft answer. A client that looked only at the data would report success.
  const std::string fields = R"({"data":{"node":{"fields":{"nodes":[{"id":"F1","name":"Purpose"}]}}},)" + errors + "}";
  const std::string draft = R"({"data":{"addProjectV2DraftIssue":{"projectItem":{"id":"PVTI_new"}}},)" + errors + "}";
  const std::string write = R"({"data":{"updateProjectV2ItemFieldValue":null},)" + errors + "}";
  const std::vector<std::pair<std::string, std::function<std::optional<GhCliError>()>>> cases = {
      {fields, [&] { return failure(client.fetch_field_id("P", "Purpose")); }},
      {fields, [&] { return failure(client.fetch_single_select_field("P", "Purpose")); }},
      {draft, [&] { return failure(client.create_draft_item("P", "T")); }},
      {write, [&] { return failure(client.update_field_text("P", "I", "F", "+7.77")); }},
      {write, [&] { return failure(client.update_field_single_select("P", "I", "F", "O")); }},
  };
  // One-shot rules registered in table order, so the nth operation below gets the nth answer. Once
  // the five are used up, the unlimited rule that follows answers the sixth call.
  for (const auto& [answer, _] : cases) gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = answer, .times = 1});
  // An empty or null "errors" is no error.
  gh.ok({"api", "graphql"}, R"({"data": {"updateProjectV2ItemFieldValue": {}}, "errors": []})");
  for (const auto& [answer, run] : cases) {
    const std::optional<GhCliError> failed = run();
    ASSERT_TRUE(failed) << answer;
    EXPECT_EQ(*failed, GhCliError::transport("GraphQL errors: Field is read only; (no message)")) << answer;
  }
  const auto taken = client.update_field_text("P", "I", "F", "v");
  EXPECT_TRUE(taken) << debug_form(taken.error());
}

// A member given twice fails the answer it is in, in every reader of the
// project: a row's second "id" would hand one person's item to another.
TEST_F(ProjectClientTest, AMemberGivenTwiceFailsTheAnswer) {
  // The answers are raw text because a json object holds each key once; building them with the
  // library would lose the duplicate. The repeated member sits at a different place in each, down
  // to the option of a single-select field.
  const std::vector<std::pair<std::string, std::function<std::optional<GhCliError>()>>> cases = {
      {R"({"data":{"node":{"items":{"pageInfo":{"hasNextPage":false},"nodes":[{"id":"PVTI_bob","id":"PVTI_alice"}]}}}})",
       [&] { return failure(client.fetch_project_rows("P", "")); }},
      {R"({"data":{"node":{"fields":{"nodes":[{"id":"F1","name":"Purpose","id":"F2"}]}}}})",
       [&] { return failure(client.fetch_field_id("P", "Purpose")); }},
      {R"({"data":{"node":{"fields":{"nodes":[{"name":"Purpose","options":[{"id":"O1","name":"A","name":"B"}]}]}}}})",
       [&] { return failure(client.fetch_single_select_field("P", "Purpose")); }},
      {R"({"data":{"addProjectV2DraftIssue":{"projectItem":{"id":"PVTI_a","id":"PVTI_b"}}}})",
       [&] { return failure(client.create_draft_item("P", "T")); }},
      {R"({"data":{"updateProjectV2ItemFieldValue":{"projectV2Item":{"id":"I","id":"J"}}}})",
       [&] { return failure(client.update_field_text("P", "I", "F", "v")); }},
  };
  for (const auto& [answer, _] : cases) gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = answer, .times = 1});
  testing::internal::CaptureStderr();
  for (const auto& [answer, run] : cases) {
    const std::optional<GhCliError> failed = run();
    ASSERT_TRUE(failed) << answer;
    // Stops at the backquote since the repeated member differs: `name` in the options case, `id`
    // in the others.
    EXPECT_THAT(failed->text, HasSubstr("duplicate field `")) << answer;
  }
  testing::internal::GetCapturedStderr();
}

// One answer serves all three calls: the two writes succeed on it although it has no
// `updateProjectV2ItemFieldValue`, and the draft takes its id from it. The empty text in the first
// write must be sent as "", not left out.
TEST_F(ProjectClientTest, FieldOperationsPassIdsAndTextsAsRawVariables) {
  gh.ok({"api", "graphql"}, R"({"data": {"addProjectV2DraftIssue": {"projectItem": {"id": "PVTI_9"}}}})");
  ASSERT_TRUE(client.update_field_text("P", "I", "F", ""));
  ASSERT_TRUE(client.update_field_single_select("P", "I", "F", "O"));
  auto draft = client.create_draft_item("P", "@/etc/hostname");
  ASSERT_TRUE(draft);
  EXPECT_EQ(*draft, "PVTI_9");

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(variables(calls[0]), (json{{"projectId", "P"}, {"itemId", "I"}, {"fieldId", "F"}, {"value", ""}}));
  EXPECT_EQ(query(calls[0]),
            "mutation($projectId:ID!,$itemId:ID!,$fieldId:ID!,$value:String!){updateProjectV2ItemFieldValue("
            "input:{projectId:$projectId itemId:$itemId fieldId:$fieldId value:{text:$value}}){projectV2Item{id}}}");
  EXPECT_EQ(variables(calls[1]), (json{{"projectId", "P"}, {"itemId", "I"}, {"fieldId", "F"}, {"optionId", "O"}}));
  EXPECT_THAT(query(calls[1]), HasSubstr("value:{singleSelectOptionId:$optionId}"));
  // The "@" is text in the request, never a file for gh to read.
  EXPECT_EQ(variables(calls[2]), (json{{"projectId", "P"}, {"title", "@/etc/hostname"}}));
  EXPECT_THAT(query(calls[2]), HasSubstr("addProjectV2DraftIssue(input:{projectId:$projectId title:$title})"));
}

// The new item's id is stored as the recipient's and sent back with every
// field write: one the listing would refuse is a failed create.
TEST_F(ProjectClientTest, DraftItemIdWithAControlFormatOrSeparatorCharacterFailsTheCreate) {
  using namespace std::string_literals;
  for (const std::string& id :
       {"PVTI_\n9"s, "PVTI_"s + '\0' + "9", "PVTI_\u202e9"s, "PVTI_\u200b9"s, "PVTI_new\u200done"s, "PVTI_\u200c9"s,
        "PVTI_\u00a09"s, "PVTI_\u20009"s, "PVTI_\u30009"s}) {
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = json{{"data", {{"addProjectV2DraftIssue", {{"projectItem", {{"id", id}}}}}}}}.dump(),
           .times = 1});
    testing::internal::CaptureStderr();
    auto draft = client.create_draft_item("P", "t");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(draft) << *draft;
    EXPECT_EQ(draft.error(), GhCliError::transport("draft item id holds a control, format or separator character"));
    // Checks the message only up to the part before the offending character.
    EXPECT_THAT(log, HasSubstr("[gh-cli] Refusing draft item PVTI_")) << log;
  }
}

// One field list answers all six lookups. It mixes in an empty node, a second field named Purpose,
// a field without an id and one whose options are not a list, to pin down how each is treated.
TEST_F(ProjectClientTest, FieldLookups) {
  const std::string fields = R"({"data": {"node": {"fields": {"nodes": [
      {}, {"id": "F1", "name": "Purpose", "options": [
        {"id": "o1", "name": "Friend", "color": "GREEN"}, {"id": "o2", "name": "Press"}, {"name": "no id"}]},
      {"id": "F2", "name": "Purpose"}, {"name": "Idless"}, {"id": "F3", "name": "Flat", "options": 5}]}}}})";
  gh.ok({"api", "graphql"}, fields);

  // Two fields are named Purpose, F1 and F2; the first one in the list wins.
  EXPECT_EQ(client.fetch_field_id("P", "Purpose").value(), "F1");
  EXPECT_EQ(client.fetch_field_id("P", "Missing").value(), std::nullopt);
  // A field that is found but has no id gives the same result as one that is missing: success with
  // an empty optional, not an error.
  EXPECT_EQ(client.fetch_field_id("P", "Idless").value(), std::nullopt);
  auto options = client.fetch_single_select_field("P", "Purpose");
  ASSERT_TRUE(options);
  // The option without an id is skipped, which leaves two of three. Press has no color and stays
  // in the list with an empty one.
  ASSERT_EQ(options->size(), 2u);
  EXPECT_EQ((*options)[0].color, "GREEN");
  EXPECT_EQ((*options)[1].name, "Press");
  EXPECT_EQ((*options)[1].color, "");
  // Malformed options are an error, whereas an unknown field is just an empty list, so callers can
  // tell the two apart.
  EXPECT_EQ(client.fetch_single_select_field("P", "Flat").error(),
            GhCliError::transport("unreadable field: `options` is not an array"));
  EXPECT_TRUE(client.fetch_single_select_field("P", "Missing")->empty());

  const auto calls = gh.calls();
  EXPECT_THAT(query(calls[0]), HasSubstr("fields(first:50){nodes{...on ProjectV2FieldCommon{id name}}}"));
  EXPECT_EQ(variables(calls[0]), (json{{"projectId", "P"}}));
  // Index 3 is the first single-select lookup, after the three calls of `fetch_field_id`. Adding a
  // lookup above shifts it.
  EXPECT_THAT(query(calls[3]),
              HasSubstr("fields(first:30){nodes{...on ProjectV2SingleSelectField{id name options{id name color}}}}"));
}

TEST_F(ProjectClientTest, FailuresAndUnreadableAnswers) {
  using Kind = GhCliError::Kind;
  // Five one-shot answers, used in this order by the five calls below; moving a call means moving
  // its answer.
  gh.on({.args_prefix = {"api"}, .stderr_text = "gh: Authentication required", .exit_code = 4, .times = 1});
  gh.on({.args_prefix = {"api"}, .stderr_text = "HTTP 403: Forbidden\n", .exit_code = 1, .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"data": {}})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"data": {}})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = "oops", .times = 1});

  // The text gh wrote to stderr is dropped for Unauthorized, but kept unchanged in the transport
  // error that follows, trailing newline included.
  EXPECT_EQ(client.fetch_field_id("P", "x").error(), (GhCliError{Kind::Unauthorized, ""}));
  EXPECT_EQ(client.fetch_field_id("P", "x").error(), GhCliError::transport("HTTP 403: Forbidden\n"));
  // This call and the next get the same empty data; each error names the path that its own
  // operation needed.
  EXPECT_EQ(client.fetch_single_select_field("P", "x").error(),
            GhCliError::transport("missing /data/node/fields/nodes"));
  EXPECT_EQ(client.create_draft_item("P", "t").error(),
            GhCliError::transport("missing /data/addProjectV2DraftIssue/projectItem/id"));
  auto bad = client.fetch_project_rows("P", "");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("JSON parse error: ")) << bad.error().text;

  // Quotes inside the text are escaped in the debug form. The two kinds with an empty text below
  // print as their bare name.
  EXPECT_EQ(debug_form(GhCliError::transport("a\"b")), "Transport(\"a\\\"b\")");
  EXPECT_EQ(debug_form(GhCliError{Kind::Unauthorized, ""}), "Unauthorized");
  EXPECT_EQ(debug_form(GhCliError{Kind::NotFound, ""}), "NotFound");
}

}  // namespace
}  // namespace mw::github
