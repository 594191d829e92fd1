// Recipient write-backs to the GitHub project through the fake gh, and the
// project address the settings dialog turns into a node id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/config.h"
#include "app/remote/project_url.h"
#include "app/remote/recipient_writes.h"
#include "integrations/github/gh_runner.h"
#include "service/db/repository.h"
#include "tests/app/gh_test_support.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using Args = std::vector<std::string>;
using nlohmann::json;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// ---- Project addresses -------------------------------------------------

TEST(ProjectText, AddressesAreReadOrAnsweredWithTheirMessage) {
  using Read = std::expected<std::variant<std::string, ProjectAddress>, std::string>;
  // Builds the expected success for a board address. The kind is the word "organization" or
  // "user", not the "orgs" or "users" of the URL.
  const auto board = [](std::string kind, std::string login, std::uint32_t n) {
    return Read(ProjectAddress{std::move(kind), std::move(login), n});
  };
  // A node id and an error message are both strings, so the error has to be wrapped in
  // std::unexpected to land on the failure side of Read.
  const auto error = [](std::string text) { return Read(std::unexpected(std::move(text))); };
  const std::string example = "Enter a GitHub project URL like https://github.com/orgs/MyOrg/projects/16";
  // White space, including U+00A0, is trimmed before trailing slashes, so "  PVT_kwDOAB12// "
  // loses both. That is also why "projects/" and "projects" give the same message with an empty
  // number. The number must fit 32 bits: 4294967295 is read and 4294967296 is refused. A plus sign
  // and leading zeros are accepted, a minus sign is not, and the message quotes everything after
  // "projects/", as in '5/views/2'.
  const std::vector<std::pair<std::string, Read>> cases = {
      {"https://github.com/orgs/acme/projects/5", board("organization", "acme", 5)},
      {" \t https://github.com/orgs/acme/projects/5///\u00a0\n", board("organization", "acme", 5)},
      {"https://github.com/users/bob-7/projects/+12", board("user", "bob-7", 12)},
      {"https://github.com/orgs/acme/projects/4294967295", board("organization", "acme", 4294967295u)},
      {"https://github.com/orgs/acme/projects/007", board("organization", "acme", 7)},
      // No number: an organisation board asks for one, a user board is malformed.
      {"https://github.com/orgs/acme/projects", error("Invalid project number: ''")},
      {"https://github.com/orgs/acme/projects/", error("Invalid project number: ''")},
      {"https://github.com/users/bob/projects", error("Invalid user project URL format")},
      {"https://github.com/orgs/acme/projects/5/views/2", error("Invalid project number: '5/views/2'")},
      {"https://github.com/orgs/acme/projects/4294967296", error("Invalid project number: '4294967296'")},
      {"https://github.com/orgs/acme/projects/-1", error("Invalid project number: '-1'")},
      {"https://github.com/orgs/acme/projects/+", error("Invalid project number: '+'")},
      {"https://github.com/orgs/acme/projects/5x", error("Invalid project number: '5x'")},
      {"https://github.com/orgs/acme/boards/5", error("Invalid org project URL format")},
      {"https://github.com/orgs/acme", error("Invalid org project URL format")},
      {"https://github.com/users/bob/boards/1", error("Invalid user project URL format")},
      // The login is one plain name; nothing else reaches gh.
      {"https://github.com/orgs//projects/1", error("Invalid org project URL format")},
      {"https://github.com/orgs/a\"b/projects/1", error("Invalid org project URL format")},
      {"https://github.com/users/a%20b/projects/1", error("Invalid user project URL format")},
      {"PVT_kwDOAB12", std::string("PVT_kwDOAB12")},
      {"  PVT_kwDOAB12// ", std::string("PVT_kwDOAB12")},
      {"http://github.com/orgs/acme/projects/5", error(example)},
      {"https://GitHub.com/orgs/acme/projects/5", error(example)},
      {"https://gitlab.com/orgs/acme/projects/5", error(example)},
      {"https://github.com/acme/projects/5", error(example)},
      {"pvt_abc", error(example)},
      {"", error(example)},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(read_project_text(text), want) << text;
}

// Gives each test its own environment and fake gh. The order of the members matters: gh is built
// from env, so env has to be constructed first and destroyed last.
class ProjectUrl : public ::testing::Test {
 protected:
  test::TempEnv env;
  test::FakeGh gh{env};
};

TEST_F(ProjectUrl, BoardsAreResolvedWithTheLoginAsAVariable) {
  gh.ok({"api", "graphql"}, R"({"data": {"user": {"projectV2": {"id": "PVT_user9"}}}})");
  EXPECT_EQ(parse_project_url("https://github.com/users/bob/projects/9/"), "PVT_user9");
  const auto seen = test::gh_work(gh);
  ASSERT_EQ(seen.size(), 1u);
  // Comparing the whole argument list shows that the login travels as a variable and is not pasted
  // into the query text. The 9 does stand in the query, but as a number that has already been
  // parsed. The trailing slash of the URL has no effect.
  EXPECT_EQ(seen[0].args, (Args{"api", "graphql", "-f",
                                "query=query($login: String!) { user(login: $login) { projectV2(number: 9) { id } } }",
                                "-f", "login=bob"}));
}

TEST_F(ProjectUrl, NodeIdsNeedNoGh) {
  EXPECT_EQ(parse_project_url(" PVT_abc "), "PVT_abc");
  EXPECT_EQ(parse_project_url("nonsense"),
            std::unexpected(std::string("Enter a GitHub project URL like https://github.com/orgs/MyOrg/projects/16")));
  // Both a ready node id and unusable text are settled locally, without so much as a probe of gh.
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(ProjectUrl, GhAnswersThatGiveNoIdAreMessages) {
  const std::string org = "https://github.com/orgs/acme/projects/5";
  struct Case {
    test::GhRule rule;
    std::string want;
  };
  // In the long answer the blank lines are skipped and the first real line is cut at 300 bytes,
  // counted before escaping. Its start takes 17 bytes: 1 for the escape character, 4 for "[31m", 8
  // for "HTTP 502", 3 for U+202E in UTF-8 and 1 for the space. That leaves 283 of the 400 x's. A
  // null owner, an id that is not a string, and an answer under "user" for an organization URL
  // share one message.
  const std::vector<Case> cases = {
      {{.stderr_text = "  GraphQL: Could not resolve to an Organization\n", .exit_code = 1},
       "gh CLI error: GraphQL: Could not resolve to an Organization"},
      // An answer of any size shows its first line, cut and escaped.
      {{.stderr_text = "\n \t\n\x1b[31mHTTP 502\u202e " + std::string(400, 'x') + "\nsecond line\n", .exit_code = 1},
       "gh CLI error: \\x1b[31mHTTP 502\\u202e " + std::string(300 - 17, 'x') + "…"},
      {{.stdout_text = R"({"data": {"organization": null}})"},
       "Project not found. Check the URL and your gh CLI permissions."},
      {{.stdout_text = R"({"data": {"organization": {"projectV2": {"id": 5}}}})"},
       "Project not found. Check the URL and your gh CLI permissions."},
      {{.stdout_text = R"({"data": {"user": {"projectV2": {"id": "PVT_wrong_kind"}}}})"},
       "Project not found. Check the URL and your gh CLI permissions."},
  };
  // Works on copies, since the prefix and the use count are filled in here while cases stays const
  // for the comparison below. With one use each, the rules are consumed in the order of the list.
  for (auto c : cases) {
    c.rule.args_prefix = {"api", "graphql"};
    c.rule.times = 1;
    gh.on(c.rule);
  }
  // Serves the sixth call, once the five single-use rules are spent.
  gh.ok({"api", "graphql"}, "not json");
  for (const auto& c : cases) EXPECT_EQ(parse_project_url(org), std::unexpected(c.want));
  auto bad = parse_project_url(org);
  ASSERT_FALSE(bad);
  // The rest of the message is the JSON parser's own wording, so just the prefix is fixed.
  EXPECT_THAT(bad.error(), StartsWith("Failed to parse gh response: "));
}

// A failed write's text, as its log line shows it.
std::string failure_text(const WriteResult& result) { return result ? "" : result.error().message(); }

TEST(WithoutGh, EachOperationSaysGhIsMissing) {
  // Changing PATH cannot hide a gh at the fixed fallback path, so the test is skipped where one
  // exists.
  if (std::filesystem::exists(github::kGhFallbackPath)) GTEST_SKIP() << "gh is installed at the fallback path";
  test::TempEnv env;
  env.set("PATH", env.tmp().string());
  auto repo = SqliteRepository::open(env.root() / "merrowin.db").value();
  // The item id here and the project id in config get the write past its local checks. Without
  // them it would fail on those and say nothing about gh.
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
  const AppConfig config{.github_project_node_id = "PVT_p"};

  EXPECT_EQ(parse_project_url("https://github.com/orgs/acme/projects/5"),
            std::unexpected(std::string("gh CLI not found. Install from https://cli.github.com")));
  // The write shows the underlying error in debug form, with its type name and quotes, whereas the
  // address lookup above gives a plain sentence with an install hint.
  EXPECT_EQ(failure_text(write_recipient_project_field(*repo, config, "Anna", kRxOdField, "1")),
            std::string("gh CLI not found: Transport(\"gh CLI binary not found in PATH or /usr/bin/gh\")"));
}

// ---- Field write-backs -------------------------------------------------

// The project's fields as GitHub lists them.
std::string fields_answer(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Starts as an explicit array so that an empty field list is written as []; a default json value
  // would stay null.
  json nodes = json::array();
  for (const auto& [id, name] : fields) nodes.push_back({{"id", id}, {"name", name}});
  // Each doubled brace makes an object with one key, giving data.node.fields.nodes.
  return json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump();
}

// Runs the write-backs against a real SQLite file and a fake gh. Anna is linked to a project item
// and Bob is not, which covers both sides of the item id check. The path is kept as a member so
// that a test can alter the database behind the open repository. As env supplies both the path and
// the gh setup, it is declared before them.
class RecipientWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteRepository::open(db_path);
    // The fatal assertion has to come before the dereference below, which is undefined on a failed
    // open.
    ASSERT_TRUE(opened);
    repo = *opened;
    ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
    ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "Bob"}));
  }

  // The listing of the project's fields and a field update that succeeds.
  void project_with(const std::vector<std::pair<std::string, std::string>>& fields) {
    // Earlier rules are tried first, so the narrow one leads. An update carries Anna's item id and
    // stops here; a field listing has no item id and falls through to the general rule.
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
    gh.ok({"api", "graphql"}, fields_answer(fields));
  }

  test::TempEnv env;
  test::FakeGh gh{env};
  std::filesystem::path db_path = env.root() / "merrowin.db";
  std::shared_ptr<SqliteRepository> repo;
  AppConfig config{.github_project_node_id = "PVT_p"};
  // The options are handed to the write by its caller and not fetched, so an unknown label can be
  // refused without running gh.
  const std::vector<github::ProjectFieldOption> purposes = {{"opt_t", "Tester", "BLUE"},
                                                            {"opt_a", "Ambassador", "GREEN"}};
};

TEST_F(RecipientWrites, TextFieldIsLookedUpAndWrittenOnTheItem) {
  project_with({{"F_od", "Vision Rx - OD"}, {"F_os", "Vision Rx - OS"}, {"F_du", "discord_username"}});
  // The leading dash, quotes, semicolon, shell substitution and accented letter would each show
  // damage if the value passed through a shell or were pasted into the query.
  const std::string value = "-1.25 \"sph\" $(rm -rf /); \u00e9";
  ASSERT_EQ(write_recipient_project_field(*repo, config, "Anna", kRxOsField, value), WriteResult());
  ASSERT_EQ(write_discord_username(*repo, config, "Anna", "anna.k"), WriteResult());

  const auto seen = test::gh_work(gh);
  // Each write makes two calls, a field listing and then an update, so the listing is not reused
  // between writes. Updates are at indexes 1 and 3.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(test::has_arg(seen[0], "projectId=PVT_p"));
  // Were the item id present here, the update rule would have answered this listing with empty
  // data and no field would have been found.
  EXPECT_THAT(seen[0].input_fields, Not(Contains("itemId=PVTI_anna")));
  for (const auto& arg : {"projectId=PVT_p", "itemId=PVTI_anna", "fieldId=F_os"})
    EXPECT_TRUE(test::has_arg(seen[1], arg));
  EXPECT_TRUE(test::has_arg(seen[1], "value=" + value));  // one raw variable, as typed
  // The prescription value and the Discord name reach gh on its standard
  // input only: every account can read a command line.
  for (const auto& call : seen) {
    // has_arg found the value above although no command-line argument holds it, so that helper
    // looks at the input fields as well.
    for (const std::string& arg : call.args) {
      EXPECT_THAT(arg, Not(HasSubstr("-1.25")));
      EXPECT_THAT(arg, Not(HasSubstr("anna.k")));
    }
  }
  EXPECT_TRUE(test::has_arg(seen[3], "fieldId=F_du"));
  EXPECT_TRUE(test::has_arg(seen[3], "value=anna.k"));
  // The database is only read.
  EXPECT_EQ(repo->get_recipient("Anna")->value(), (Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
}

TEST_F(RecipientWrites, LocalFailuresComeBeforeAnyGhRun) {
  AppConfig unconfigured = config;
  // An empty node id is what counts as "not configured".
  unconfigured.github_project_node_id.clear();
  EXPECT_EQ(failure_text(write_recipient_project_field(*repo, config, "Zed", kRxOdField, "1")),
            std::string("Recipient 'Zed' not found in SQLite"));
  EXPECT_EQ(failure_text(write_recipient_project_field(*repo, config, "Bob", kRxOdField, "1")),
            std::string("Recipient 'Bob' has no github_item_id"));
  EXPECT_EQ(failure_text(write_recipient_project_field(*repo, unconfigured, "Anna", kRxOdField, "1")),
            std::string("GitHub project not configured"));
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, unconfigured, "Anna", "Tester", purposes)),
            std::string("GitHub project not configured"));
  // An unknown label fails first, even for a recipient that does not exist.
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, config, "Zed", "VIP", purposes)),
            std::string("Purpose option 'VIP' not found"));
  // Labels are compared with case, so "tester" does not match "Tester".
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, config, "Anna", "tester", purposes)),
            std::string("Purpose option 'tester' not found"));
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, config, "Bob", "Tester", purposes)),
            std::string("Recipient 'Bob' has no github_item_id"));
  // None of the failures above started gh, not even for a version probe.
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(RecipientWrites, DatabaseReadErrorsAreShownInDebugForm) {
  // The table is dropped through the file path while repo stays open, so the next read fails
  // inside SQLite. Code 1 is SQLite's generic error code.
  test::drop_recipients_table(db_path);
  auto failed = write_recipient_project_field(*repo, config, "Anna", kRxOdField, "1");
  ASSERT_FALSE(failed);
  EXPECT_THAT(failed.error().message(),
              StartsWith("SQLite read error: SqliteFailure { code: 1, message: \"no such table"));
}

TEST_F(RecipientWrites, GhFailuresNameTheStepThatFailed) {
  // Each rule answers one call, in order: one call per failing listing, two
  // for the failing update.
  const std::vector<test::GhRule> rules = {
      {.stdout_text = fields_answer({{"F_os", "Vision Rx - OS"}})},
      {.stderr_text = "boom", .exit_code = 1},
      {.stderr_text = "HTTP 401: authentication required", .exit_code = 1},
      {.stdout_text = fields_answer({{"F_od", "Vision Rx - OD"}})},
      {.stderr_text = "rate \"limited\"", .exit_code = 1},
  };
  for (auto rule : rules) {
    rule.args_prefix = {"api", "graphql"};
    rule.times = 1;
    gh.on(rule);
  }
  // The first listing has the OS field but not OD, so the lookup fails although gh succeeded. The
  // "HTTP 401" text becomes Unauthorized, while other failures keep their text inside Transport,
  // where quotes are escaped once more. The prefix tells whether the listing or the update failed.
  for (const std::string want :
       {"Field 'Vision Rx - OD' not found in GH Project", "fetch_field_id error: Transport(\"boom\")",
        "fetch_field_id error: Unauthorized", "update_field_text error: Transport(\"rate \\\"limited\\\"\")"}) {
    EXPECT_EQ(failure_text(write_recipient_project_field(*repo, config, "Anna", kRxOdField, "1")), want);
  }
}

TEST_F(RecipientWrites, PurposeSetsTheChosenOption) {
  project_with({{"F_od", "Vision Rx - OD"}, {"F_pur", "Purpose"}});
  ASSERT_EQ(write_recipient_purpose(*repo, config, "Anna", "Ambassador", purposes), WriteResult());
  const auto seen = test::gh_work(gh);
  ASSERT_EQ(seen.size(), 2u);
  // "Ambassador" reaches GitHub as its option id opt_a, and the field as F_pur, found by the name
  // "Purpose" in the listing. Neither label is sent in place of an id.
  for (const auto& arg : {"projectId=PVT_p", "itemId=PVTI_anna", "fieldId=F_pur", "optionId=opt_a"}) {
    EXPECT_TRUE(test::has_arg(seen[1], arg)) << arg;
  }
}

// The item an earlier create made may be on a row the look could not read:
// a partial read that does not find the name makes no second item.
TEST_F(RecipientWrites, ACreateWhoseLookIsNotWholeMakesNoItem) {
  // The title's text is the number 5 and not a string, so the row is refused even though its id
  // can be read. Its name stays unknown, and it might be Cara.
  const json refused = {{"id", "PVTI_made"},
                        {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", 5}}}}}}};
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = json{{"data", {{"node", {{"items", {{"nodes", {refused}}}}}}}}}.dump(),
         .times = 1});
  // This second look is whole and empty, which is proof enough that no item has the name.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = json{{"data", {{"node", {{"items", {{"nodes", json::array()}}}}}}}}.dump(),
         .times = 1});
  gh.ok({"api", "graphql"}, R"({"data":{"addProjectV2DraftIssue":{"projectItem":{"id":"PVTI_new"}}}})");
  const github::GhCliClient client("gh");

  testing::internal::CaptureStderr();
  // The capture keeps the log out of the test output; its text is dropped on purpose, as the
  // returned error is what counts.
  const std::string failed = failure_text(create_recipient_item("PVT_p", "Cara", std::nullopt, client));
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(failed, StartsWith("GH project read before create failed: Transport(\"project items not read whole: "
                                 "refused item PVTI_made"));
  // One call means the look ran and the create was not attempted, although the rules could have
  // answered more calls.
  EXPECT_EQ(test::gh_work(gh).size(), 1u);
  EXPECT_EQ(create_recipient_item("PVT_p", "Cara", std::nullopt, client), WriteResult());
  // The first look made one call, and the retry adds a look and a create. With no profile address
  // there is no field listing or update to follow.
  EXPECT_EQ(test::gh_work(gh).size(), 3u);
}

// The create's look reads the project as the sync does: a row whose id holds
// a joiner or a space other than U+0020 can pass for another id, so the look
// refuses it like the sync and writes the profile address to no such id. The
// name may be on that row, so no second item is made either.
TEST_F(RecipientWrites, ACreateWritesToNoIdTheSyncRefuses) {
  json rows = json::array();
  std::vector<std::string> ids;
  for (const char* mark : {"\u200c", "\u200d", "\u00a0", "\u3000"}) {
    // The marks differ in kind but look alike on screen: two zero-width joiners, a no-break space
    // and an ideographic space. The ids are kept so that the calls can be searched for them later.
    ids.push_back(std::string("PVTI_zed") + mark + "quill");
    rows.push_back(
        {{"id", ids.back()}, {"fieldValues", {{"nodes", {{{"field", {{"name", "Title"}}}, {"text", "Zed Quill"}}}}}}});
  }
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = json{{"data", {{"node", {{"items", {{"nodes", rows}}}}}}}}.dump(),
         .times = 1});
  // The answers from here on are not expected to be used. They let a create or a wrong address
  // write succeed, so that such a mistake would show up in the calls and not end early for want of
  // an answer.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = fields_answer({{"F_url", "Shopify Profile URL"}}),
         .times = 1});
  gh.ok({"api", "graphql"}, R"({"data":{}})");
  const github::GhCliClient client("gh");
  testing::internal::CaptureStderr();
  const std::string failed = failure_text(
      create_recipient_item("PVT_p", "Zed Quill", "https://admin.shopify.com/store/s/customers/9", client));
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(failed, HasSubstr("project items not read whole"));
  const auto calls = test::gh_work(gh);
  // This check is not fatal, so if extra calls were made the loop below still runs and names the
  // id that was written to.
  EXPECT_EQ(calls.size(), 1u);
  for (const test::GhCall& call : calls) {
    for (const std::string& id : ids) EXPECT_THAT(call.input_fields, Not(Contains("itemId=" + id))) << id;
  }
}

TEST_F(RecipientWrites, PurposeFailures) {
  // Used up by the first write, whose listing lacks Purpose. The second write's listing has no
  // option id, so it passes over the next rule and reaches the general one. Its update carries
  // opt_t, the id for "Tester", and meets the failing rule.
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = fields_answer({{"F_od", "Vision Rx - OD"}}), .times = 1});
  gh.on({.args_prefix = {"api", "graphql"}, .stderr_text = "closed", .exit_code = 1, .contains = {"optionId=opt_t"}});
  gh.ok({"api", "graphql"}, fields_answer({{"F_pur", "Purpose"}}));
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, config, "Anna", "Tester", purposes)),
            std::string("Field 'Purpose' not found in GH Project"));
  // The message names the single-select update, a different step from the text update used for the
  // other fields.
  EXPECT_EQ(failure_text(write_recipient_purpose(*repo, config, "Anna", "Tester", purposes)),
            std::string("update_field_single_select error: Transport(\"closed\")"));
}

}  // namespace
}  // namespace mw
