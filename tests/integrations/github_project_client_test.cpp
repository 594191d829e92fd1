#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "integrations/github/gh_cli_client.h"
#include "integrations/github/project_items_page.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

using Args = std::vector<std::string>;
using nlohmann::json;
using testing::HasSubstr;

// One items page as GitHub answers it; `cursor` null for none.
std::string items_page(json nodes, bool has_next, json cursor) {
  return json{{"data",
               {{"node",
                 {{"items",
                   {{"pageInfo", {{"hasNextPage", has_next}, {"endCursor", cursor}}}, {"nodes", std::move(nodes)}}}}}}}}
      .dump();
}

json item(const std::string& id, const std::string& title) {
  return {{"id", id}, {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", title}}}}}}};
}

struct ProjectClientTest : GhFixture {
  GhCliClient client{"gh"};

  // The request a graphql call handed gh: nothing of it on the command
  // line, all of it on standard input.
  json request(const test::GhCall& call) const {
    EXPECT_EQ(call.args.size(), 4u);
    EXPECT_EQ(Args(call.args.begin(), call.args.begin() + 3), (Args{"api", "graphql", "--input"}));
    return json::parse(handed_input(call), nullptr, false);
  }
  std::string query(const test::GhCall& call) const { return request(call).value("query", ""); }
  json variables(const test::GhCall& call) const { return request(call).value("variables", json()); }
};

TEST_F(ProjectClientTest, PagesUntilNoCursorAndLogsEachPage) {
  // Cursor rules first: the first matching rule answers.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I3", "c")}), true, "c2"),
         .contains = {"cursor=c1"}});
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I4", "d")}), false, "c3"),
         .contains = {"cursor=c2"}});
  gh.ok({"api", "graphql"}, items_page(json::array({item("I1", "a"), item("I2", "b")}), true, "c1"));

  testing::internal::CaptureStderr();
  auto rows = client.fetch_project_rows("PVT_1", "");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rows) << debug_form(rows.error());
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].item_id, "I1");
  EXPECT_EQ((*rows)[3].item_id, "I4");
  EXPECT_EQ((*rows)[1].fields.at("Title"), "b");

  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(variables(calls[0]), (json{{"project", "PVT_1"}}));
  EXPECT_EQ(variables(calls[1]), (json{{"project", "PVT_1"}, {"cursor", "c1"}}));
  EXPECT_EQ(variables(calls[2]), (json{{"project", "PVT_1"}, {"cursor", "c2"}}));
  EXPECT_THAT(query(calls[0]), HasSubstr("items(first: 100, after: $cursor)"));
  EXPECT_THAT(query(calls[0]), HasSubstr("fieldValues(first: 30)"));
  EXPECT_TRUE(query(calls[0]).starts_with("\nquery($project: ID!, $cursor: String) {"));

  EXPECT_THAT(log, HasSubstr("[gh-cli] Parsed 2 rows from this page, has_next=true\n"
                             "[gh-cli]   Row 0: item_id=I1, fields=1\n"
                             "[gh-cli]   Row 1: item_id=I2, fields=1\n"));
  EXPECT_THAT(log, HasSubstr("[gh-cli] Parsed 1 rows from this page, has_next=false\n"
                             "[gh-cli]   Row 0: item_id=I4"));
  EXPECT_THAT(log, HasSubstr("[gh-cli] API response: "));
}

TEST_F(ProjectClientTest, PageWithoutCursorEndsPagingAndEmptyProjectIsOneRequest) {
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = items_page(json::array({item("I1", "a")}), true, nullptr),
         .times = 1});
  gh.ok({"api", "graphql"}, items_page(json::array(), false, nullptr));

  auto one = client.fetch_project_rows("P", "");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  testing::internal::CaptureStderr();
  auto none = client.fetch_project_rows("P", "");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_THAT(log, HasSubstr("Parsed 0 rows from this page, has_next=false"));
  EXPECT_EQ(gh.calls().size(), 2u);
}

// The rows' fields hold names, e-mails and prescription values: a sync logs
// counts and item ids only.
TEST_F(ProjectClientTest, LogsNoFieldValue) {
  json node = {{"id", "I1"},
               {"fieldValues",
                {{"nodes",
                  {{{"field", {{"name", "Email"}}}, {"text", "anna@example.org"}},
                   {{"field", {{"name", "Prescription"}}}, {"text", "SPH -2.25"}}}}}}};
  gh.ok({"api", "graphql"}, items_page(json::array({node}), false, nullptr));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(client.fetch_project_rows("P", ""));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[gh-cli]   Row 0: item_id=I1, fields=2\n"));
  for (const char* value : {"anna@example.org", "SPH -2.25", "Email"}) EXPECT_THAT(log, testing::Not(HasSubstr(value)));
}

TEST(ProjectItemsPage, ReadsTextAndSingleSelectValues) {
  const json nodes = json::array({
      {{"id", "I1"},
       {"fieldValues",
        {{"nodes",
          {{{"field", {{"name", "Purpose"}}}, {"name", "Friend"}, {"color", "GREEN"}},
           {{"field", {{"name", "Note"}}}, {"text", nullptr}, {"name", "ignored"}},
           {{"field", {{"name", "Link"}}}, {"url", "https://x"}},
           json::object(),
           {{"field", {{"name", "Title"}}}, {"text", "first"}},
           {{"field", {{"name", "Title"}}}, {"text", "second"}}}}}}},
      {{"fieldValues", json::object()}},
  });
  auto page = parse_project_items_page(items_page(nodes, false, nullptr));
  ASSERT_TRUE(page) << page.error();
  ASSERT_EQ(page->rows.size(), 2u);
  const auto& fields = page->rows[0].fields;
  EXPECT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields.at("Purpose"), "Friend");
  EXPECT_EQ(fields.at("Purpose_color"), "GREEN");
  EXPECT_EQ(fields.at("Link"), "https://x");
  EXPECT_EQ(fields.at("Title"), "second");
  EXPECT_FALSE(fields.contains("Note"));
  EXPECT_EQ(page->rows[1].item_id, "");
  EXPECT_TRUE(page->rows[1].fields.empty());

  EXPECT_EQ(parse_project_items_page(R"({"data": {"node": null}})").error(), "missing /data/node/items");
  EXPECT_EQ(parse_project_items_page(R"({"data": {"node": {"items": {}}}})").error(), "missing nodes array");
  EXPECT_TRUE(parse_project_items_page("<html>").error().starts_with("JSON parse error: "));
}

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
    EXPECT_THAT(log, HasSubstr("[gh-cli] Refusing draft item PVTI_")) << log;
  }
}

TEST_F(ProjectClientTest, FieldLookups) {
  const std::string fields = R"({"data": {"node": {"fields": {"nodes": [
      {}, {"id": "F1", "name": "Purpose", "options": [
        {"id": "o1", "name": "Friend", "color": "GREEN"}, {"id": "o2", "name": "Press"}, {"name": "no id"}]},
      {"id": "F2", "name": "Purpose"}, {"name": "Idless"}, {"id": "F3", "name": "Flat", "options": 5}]}}}})";
  gh.ok({"api", "graphql"}, fields);

  EXPECT_EQ(client.fetch_field_id("P", "Purpose").value(), "F1");
  EXPECT_EQ(client.fetch_field_id("P", "Missing").value(), std::nullopt);
  EXPECT_EQ(client.fetch_field_id("P", "Idless").value(), std::nullopt);
  auto options = client.fetch_single_select_field("P", "Purpose");
  ASSERT_TRUE(options);
  ASSERT_EQ(options->size(), 2u);
  EXPECT_EQ((*options)[0].color, "GREEN");
  EXPECT_EQ((*options)[1].name, "Press");
  EXPECT_EQ((*options)[1].color, "");
  EXPECT_TRUE(client.fetch_single_select_field("P", "Flat")->empty());
  EXPECT_TRUE(client.fetch_single_select_field("P", "Missing")->empty());

  const auto calls = gh.calls();
  EXPECT_THAT(query(calls[0]), HasSubstr("fields(first:50){nodes{...on ProjectV2FieldCommon{id name}}}"));
  EXPECT_EQ(variables(calls[0]), (json{{"projectId", "P"}}));
  EXPECT_THAT(query(calls[3]),
              HasSubstr("fields(first:30){nodes{...on ProjectV2SingleSelectField{id name options{id name color}}}}"));
}

TEST_F(ProjectClientTest, FailuresAndUnreadableAnswers) {
  using Kind = GhCliError::Kind;
  gh.on({.args_prefix = {"api"}, .stderr_text = "gh: Authentication required", .exit_code = 4, .times = 1});
  gh.on({.args_prefix = {"api"}, .stderr_text = "HTTP 403: Forbidden\n", .exit_code = 1, .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"data": {}})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"data": {}})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = "oops", .times = 1});

  EXPECT_EQ(client.fetch_field_id("P", "x").error(), (GhCliError{Kind::Unauthorized, ""}));
  EXPECT_EQ(client.fetch_field_id("P", "x").error(), GhCliError::transport("HTTP 403: Forbidden\n"));
  EXPECT_EQ(client.fetch_single_select_field("P", "x").error(),
            GhCliError::transport("missing /data/node/fields/nodes"));
  EXPECT_EQ(client.create_draft_item("P", "t").error(),
            GhCliError::transport("missing /data/addProjectV2DraftIssue/projectItem/id"));
  auto bad = client.fetch_project_rows("P", "");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text.starts_with("JSON parse error: ")) << bad.error().text;

  EXPECT_EQ(debug_form(GhCliError::transport("a\"b")), "Transport(\"a\\\"b\")");
  EXPECT_EQ(debug_form(GhCliError{Kind::Unauthorized, ""}), "Unauthorized");
  EXPECT_EQ(debug_form(GhCliError{Kind::NotFound, ""}), "NotFound");
}

}  // namespace
}  // namespace mw::github
