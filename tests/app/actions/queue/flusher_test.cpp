#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "app/actions/note_actions.h"
#include "app/actions/queue/pending_edit_apply.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/queue/queue_edits.h"
#include "app/sync/note_sync.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/http/deadlines.h"
#include "service/db/timestamp.h"
#include "tests/app/sync/test_support.h"

namespace mw::actions {
namespace {

using testing::HasSubstr;

// A queued row applied as the flusher applies it: read into its edit, then
// applied as tried before when it counts a failed attempt.
std::expected<void, std::string> apply_pending_edit(const PendingEdit& row, const github::GhIssuesClient& issues,
                                                    SqliteRepository& database) {
  auto edit = read_queued_edit(row.edit_type, row.payload);
  if (!edit) return std::unexpected(std::move(edit.error()));
  auto applied = apply_queued_edit(*edit, row.retry_count > 0, issues, database);
  if (!applied) return std::unexpected(applied.error().message());
  return {};
}

// A saved note's first post on its "note-post" worker, waited for.
void post_note(const std::shared_ptr<SqliteRepository>& database,
               const std::shared_ptr<const github::GhIssuesClient>& issues, const std::string& card_id,
               const StoredNote& stored) {
  std::promise<void> posted;
  post_note_worker(database, github::found_issues_client(issues), card_id, stored, [&posted] { posted.set_value(); });
  ASSERT_EQ(posted.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST(Backoff, DoublesFromOneMinuteAndStopsAtFifteenMinutes) {
  const std::vector<std::pair<int, std::uint64_t>> table = {{0, 60},  {1, 120}, {2, 240}, {3, 480},
                                                            {4, 900}, {5, 900}, {14, 900}};
  for (const auto& [retries, secs] : table) EXPECT_EQ(backoff_secs(retries), secs) << retries;
}

TEST(Backoff, AnEditWaitsOutItsBackoffAndIsDroppedAfterFifteenFailures) {
  const std::uint64_t now = 10'000;
  struct Case {
    std::int32_t retries;
    std::optional<std::string> last;
    bool waits;
  };
  const std::vector<Case> cases = {
      {0, std::to_string(now), false},         // never failed
      {3, std::to_string(now - 1000), false},  // 480 s are over
      {3, std::to_string(now - 300), true},
      {3, std::nullopt, false},
      {3, "yesterday", false},
      {14, std::to_string(now - 899), true},
      {15, std::to_string(now - 100'000), true},  // never again
  };
  for (const Case& c : cases) {
    const PendingEdit edit{.retry_count = c.retries, .last_attempted_at = c.last};
    EXPECT_EQ(in_backoff(edit, now), c.waits) << c.retries << " " << c.last.value_or("none");
  }
}

// The queue's rows are read by older versions: every kind read from its
// stored payload and written again gives the same bytes under the same kind.
TEST(QueuedEdit, EveryKindReadFromItsStoredPayloadIsWrittenBackByteForByte) {
  const std::vector<std::pair<std::string, std::string>> stored = {
      {"UpdateCardBody", R"({"body":"line 1\nline \"2\" é","issue_number":12})"},
      {"UpdateCardTitle", R"({"issue_number":7,"title":"Ann - Lamp L-1 (+1) [#1001]"})"},
      {"UpdateUnitState", unit_state_edit("L-1", "p1", "Assigned", "#1001", 42).payload},
      {"UpdateUnitState", unit_state_edit("L-1", "p1", "Available", std::nullopt, 9223372036854775807).payload},
      {"SaveNote", R"({"card_id":"c","content":"hi","issue_number":12,"note_rowid":3})"},
      {"SaveNote", R"({"card_id":"c","content":"hi"})"},  // queued before notes carried their row
      {"UpdateProductBody", R"({"body":"```json\n{}\n```","issue_number":70})"},
      {"CreateProductIssue", R"({"product_id":"p1"})"},
      {"CreateUnitIssue", R"({"product_id":"p1","serial_id":"L-2"})"},
      {"SendRecipientField", R"({"field":"discord_user_id","project_id":"PVT_p","recipient_id":"Anna"})"},
  };
  for (const auto& [kind, payload] : stored) {
    const auto edit = read_queued_edit(kind, payload);
    ASSERT_TRUE(edit) << kind << " " << edit.error();
    EXPECT_EQ(edit_type_of(*edit), kind);
    EXPECT_EQ(payload_of(*edit), payload) << kind;
  }
  const NewPendingEdit unit = unit_state_edit("L-1", "p1", "Assigned", "#1001", 42);
  EXPECT_EQ(unit.entity_type, "serial_instance");
  EXPECT_EQ(unit.entity_id, "p1/L-1");
  EXPECT_EQ(unit.edit_type, "UpdateUnitState");
  EXPECT_EQ(pending_row("Ann", UpdateCardTitle{.issue_number = 7, .title = "t"}).entity_type, "card");
}

struct FlusherTest : testing::Test, test::LiveFixture {
  github::GhIssuesClient issues{"gh"};

  PendingEdit queued(const std::string& type, const std::string& payload) {
    EXPECT_TRUE(db->enqueue_pending_edit("card", "Ann", type, payload));
    auto edits = db->list_pending_edits();
    EXPECT_TRUE(edits && !edits->empty());
    return edits->back();
  }
};

TEST_F(FlusherTest, PayloadsThatCannotBeAppliedFailWithTheirReason) {
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "NoIssue"}));
  struct Case {
    std::string type;
    std::string payload;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"UpdateCardTitle", R"({"issue_number":3})", "UpdateCardTitle payload missing title"},
      {"UpdateCardBody", R"({"body":"b","issue_number":"3"})", "UpdateCardBody payload missing issue_number"},
      {"UpdateUnitState", R"({"body":"b","issue_number":3.5})", "UpdateUnitState payload missing issue_number"},
      {"UpdateUnitState", R"({"issue_number":3})", "UpdateUnitState payload missing body"},
      {"SaveNote", R"({"card_id":"NoIssue","content":"hi"})", "SaveNote: no issue_number and card has no GH Issue yet"},
      {"SaveNote", R"({"issue_number":3})", "SaveNote payload missing content"},
      {"Rename", R"({})", "Unknown edit_type: Rename"},
      {"SendRecipientField", R"({"field":"avatar_hash","project_id":"P"})",
       "SendRecipientField payload missing recipient_id"},
      {"SendRecipientField", R"({"field":"Title","project_id":"P","recipient_id":"Anna"})",
       "Field 'Title' is not a recipient field"},
      {"SendRecipientField", R"({"field":"avatar_hash","project_id":"P","recipient_id":"Nobody"})",
       "Recipient 'Nobody' not found in SQLite"},
      // Queued before their saves kept the bounds: never sent, since the
      // project read would refuse the item for them, or a listing the issue.
      {"UpdateRecipientField",
       R"({"field":"Vision Rx - OD","project_id":"PVT_p","recipient_id":"Anna","value":")" + std::string(5000, '1') +
           R"("})",
       "A text past its bound: Rx OD is too long (at most 4096 bytes)"},
      {"CreateRecipientItem", R"({"name":")" + std::string(4097, 'n') + R"(","project_id":"PVT_p"})",
       "A text past its bound: Name is too long (at most 4096 bytes)"},
      {"UpdateCardTitle", R"({"issue_number":3,"title":")" + std::string(4097, 't') + R"("})",
       "A text past its bound: Issue title is too long (at most 4096 bytes)"},
      {"SaveNote", R"({"content":")" + std::string(65536, 'c') + R"(","issue_number":3})",
       "A text past its bound: Comment is too long (at most 65536 bytes)"},
  };
  for (const Case& c : cases) {
    const auto result = apply_pending_edit(PendingEdit{.edit_type = c.type, .payload = c.payload}, issues, *db);
    ASSERT_FALSE(result) << c.type;
    EXPECT_EQ(result.error(), c.error);
  }
  const auto bad = apply_pending_edit(PendingEdit{.edit_type = "SaveNote", .payload = "{"}, issues, *db);
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error(), testing::StartsWith("Invalid payload JSON: "));
  EXPECT_GT(bad.error().size(), std::string("Invalid payload JSON: ").size());
  EXPECT_TRUE(gh.calls().empty());
}

// A derived field goes out as stored when sent: one cleared since it was
// queued (a newer member without an avatar) leaves the project's alone.
TEST_F(FlusherTest, ASendOfAFieldClearedSinceItWasQueuedSendsNothing) {
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
  const auto result = apply_pending_edit(
      PendingEdit{.edit_type = "SendRecipientField",
                  .payload = R"({"field":"avatar_hash","project_id":"PVT_p","recipient_id":"Anna"})"},
      issues, *db);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(FlusherTest, ANoteWithoutIssueNumberGoesToTheStoredCardsIssue) {
  gh.ok({"issue", "comment", "7"}, "");
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann"}));
  ASSERT_TRUE(db->set_card_issue_number("Ann", 7));
  const auto result = apply_pending_edit(
      PendingEdit{.edit_type = "SaveNote", .payload = R"({"card_id":"Ann","content":"Shipped"})"}, issues, *db);
  ASSERT_TRUE(result) << result.error();
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].files.size(), 1u);
  EXPECT_EQ(calls[0].files.begin()->second, github::format_note_comment("Shipped"));
}

TEST_F(FlusherTest, AQueuedNoteIsPostedOnceAndMarkedPosted) {
  gh.ok({"issue", "comment", "7"}, "");
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann"}));
  const auto rowid = db->insert_note("Ann", Note{"2026-01-01", "Shipped", std::nullopt});
  ASSERT_TRUE(rowid);
  const std::string payload =
      nlohmann::json{{"card_id", "Ann"}, {"content", "Shipped"}, {"issue_number", 7}, {"note_rowid", *rowid}}.dump();
  ASSERT_TRUE(db->enqueue_pending_edit("card", "Ann", "SaveNote", payload));
  flush_pending_edits(*db, issues);
  EXPECT_TRUE(db->list_pending_edits()->empty());
  EXPECT_TRUE(db->unsynced_notes_for_card("Ann")->empty());

  // The same note queued again (a post that failed after all) is dropped, not posted twice.
  ASSERT_TRUE(db->enqueue_pending_edit("card", "Ann", "SaveNote", payload));
  flush_pending_edits(*db, issues);
  EXPECT_TRUE(db->list_pending_edits()->empty());
  EXPECT_EQ(gh.calls().size(), 1u);
}

// A comment whose post hangs after GitHub took it (the fake logs the call,
// then never answers): the post is ended at its deadline, queued as a
// failed attempt that waits out its back-off, and the retry looks at the
// issue before it posts. A look whose listing left a comment out cannot tell
// that the note is not among them: the edit waits rather than post twice.
TEST_F(FlusherTest, AHungNotePostIsRetriedByTheBackoffRulesAndPostedOnce) {
  struct Case {
    const char* what;
    bool reached_github;
    bool listing_whole;
    int comments_after_retry;
  };
  for (const Case c : {Case{"comment taken", true, true, 1}, Case{"comment lost", false, true, 2},
                       Case{"comment lost, a comment left out of the look", false, false, 1}}) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    test::FakeGh fake(env);
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    ASSERT_TRUE(opened);
    const std::shared_ptr<SqliteRepository> store = *opened;
    const std::string shown =
        nlohmann::json{{"comments", nlohmann::json::array({{{"author", {{"login", "octo"}}},
                                                            {"body", github::format_note_comment("Shipped")},
                                                            {"createdAt", "2026-01-01"}}})}}
            .dump();
    fake.on({.args_prefix = {"issue", "comment", "7"}, .delay_ms = 600000, .times = 1});
    fake.ok({"issue", "comment", "7"}, "");
    const std::string none = c.listing_whole ? R"({"comments":[]})" : R"({"comments":[{"id":"IC_1","body":7}]})";
    fake.ok({"issue", "view", "7"}, c.reached_github ? shown : none);
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "Ann"}));
    ASSERT_TRUE(store->set_card_issue_number("Ann", 7));
    const auto stored = store_note_with_edit(*store, "Ann", Note{"2026-01-01", "Shipped", std::string("octo")},
                                             /*post=*/true, /*try_now=*/true);
    ASSERT_TRUE(stored && stored->first_try);

    remote::set_test_deadlines(std::chrono::milliseconds(300), std::chrono::milliseconds(300),
                               std::chrono::milliseconds(300));
    post_note(store, std::make_shared<const github::GhIssuesClient>("gh"), "Ann", *stored);
    const auto queued = store->list_pending_edits();
    ASSERT_TRUE(queued);
    ASSERT_EQ(queued->size(), 1u);
    EXPECT_EQ(queued->front().retry_count, 1);
    // The back-off holds the edit: this pass calls nothing.
    flush_pending_edits(*store, issues);
    EXPECT_EQ(fake.calls().size(), 1u);

    // Once the back-off is over, the flusher applies it.
    const auto retried = apply_pending_edit(store->list_pending_edits()->front(), issues, *store);
    remote::set_test_deadlines({}, {}, {});
    if (c.listing_whole) {
      ASSERT_TRUE(retried) << retried.error();
    } else {
      ASSERT_FALSE(retried);
      EXPECT_THAT(retried.error(),
                  HasSubstr("GH comment check failed: the comments listing is not whole: comment IC_1"));
      EXPECT_EQ(store->list_pending_edits()->size(), 1u);
    }
    int comments = 0;
    for (const test::GhCall& call : fake.calls()) comments += call.args.at(1) == "comment";
    EXPECT_EQ(comments, c.comments_after_retry);
  }
}

// The program stopped (a quit or a kill -9) while the first post of a note
// hung, or an earlier version left the note stored but unqueued; at the
// restart the flusher posts the note once, looking at the issue first.
TEST_F(FlusherTest, ANoteWhosePostWasCutShortIsPostedOnceAfterARestart) {
  struct Case {
    const char* what;
    bool queued_with_note;  // false: an earlier version's note, stored alone
    bool reached_github;
  };
  for (const Case c :
       {Case{"stopped mid-post, comment taken", true, true}, Case{"stopped mid-post, comment lost", true, false},
        Case{"earlier version, comment taken", false, true}, Case{"earlier version, comment lost", false, false}}) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    test::FakeGh fake(env);
    fake.ok({"issue", "comment", "7"}, "");
    const nlohmann::json shown = {
        {"author", {{"login", "octo"}}}, {"body", github::format_note_comment("Shipped")}, {"createdAt", "2026-01-01"}};
    fake.ok({"issue", "view", "7"},
            nlohmann::json{{"comments", c.reached_github ? nlohmann::json::array({shown}) : nlohmann::json::array()}}
                .dump());
    const auto file = env.root() / "merrowin.db";
    {
      auto before = SqliteRepository::open(file);
      ASSERT_TRUE(before);
      ASSERT_TRUE((*before)->upsert_card(Card{.card_id = "Ann"}));
      ASSERT_TRUE((*before)->set_card_issue_number("Ann", 7));
      const Note note{"2026-01-01", "Shipped", std::string("octo")};
      // The post itself never ran to its end: the process was gone.
      if (c.queued_with_note) {
        ASSERT_TRUE(store_note_with_edit(**before, "Ann", note, true, true));
      } else {
        ASSERT_TRUE((*before)->insert_note("Ann", note));
      }
    }
    auto after = SqliteRepository::open(file);
    ASSERT_TRUE(after);
    SqliteRepository& restarted = **after;
    const github::GhIssuesClient gh_issues("gh");
    queue_stranded_notes(restarted);
    queue_stranded_notes(restarted);  // once only
    ASSERT_EQ(restarted.list_pending_edits()->size(), 1u);
    if (!c.queued_with_note) {
      // An attempt of an earlier run: no back-off left, the look comes first.
      EXPECT_EQ(restarted.list_pending_edits()->front().retry_count, 1);
      flush_pending_edits(restarted, gh_issues);
    } else {
      // Still in the back-off of the cut-short try; once it is over, the
      // flusher applies the same edit.
      flush_pending_edits(restarted, gh_issues);
      EXPECT_EQ(restarted.list_pending_edits()->size(), 1u);
      const PendingEdit waiting = restarted.list_pending_edits()->front();
      ASSERT_TRUE(apply_pending_edit(waiting, gh_issues, restarted));
    }
    int posts = 0;
    for (const test::GhCall& call : fake.calls()) posts += call.args.at(1) == "comment";
    EXPECT_EQ(posts + (c.reached_github ? 1 : 0), 1);
  }
}

// The user writes "Called customer, no answer" a second time while GitHub
// refuses comments; the earlier one was posted from here or read from the
// issue. Both stay in the notes, and once comments work again the second is
// posted: the issue ends with two comments where the user wrote two notes.
TEST_F(FlusherTest, TwoNotesWithOneTextAreTwoCommentsAfterAnOutage) {
  const std::string text = "Called customer, no answer";
  const auto comment = [&](const char* date) {
    return nlohmann::json{
        {"author", {{"login", "octo"}}}, {"body", github::format_note_comment(text)}, {"createdAt", date}};
  };
  const auto shown = [](const std::vector<nlohmann::json>& comments) {
    return nlohmann::json{{"comments", comments}}.dump();
  };
  for (const bool posted_from_here : {true, false}) {
    SCOPED_TRACE(posted_from_here ? "first note posted from here" : "first note read from the issue");
    test::TempEnv env;
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    ASSERT_TRUE(opened);
    const std::shared_ptr<SqliteRepository> store = *opened;
    const auto gh_issues = std::make_shared<const github::GhIssuesClient>("gh");
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "Ann"}));
    ASSERT_TRUE(store->set_card_issue_number("Ann", 71));
    const auto save = [&] {
      auto stored = store_note_with_edit(*store, "Ann", Note{"2026-01-01", text, std::string("octo")}, true, true);
      ASSERT_TRUE(stored && stored->first_try);
      post_note(store, gh_issues, "Ann", *stored);
    };
    {
      test::FakeGh working(env);
      working.ok({"issue", "comment", "71"}, "");
      working.ok({"issue", "view", "71"}, shown({comment("2026-01-01T09:00:00Z")}));
      if (posted_from_here) save();
      ASSERT_TRUE(sync::refresh_notes_from_issue(*store, "Ann", gh_issues.get()));
    }
    {
      test::FakeGh refusing(env);
      refusing.fail({"issue", "comment", "71"}, "HTTP 502: Bad Gateway\n");
      refusing.ok({"issue", "view", "71"}, shown({comment("2026-01-01T09:00:00Z")}));
      save();
      ASSERT_TRUE(sync::refresh_notes_from_issue(*store, "Ann", gh_issues.get()));
      EXPECT_EQ(store->notes_for_card("Ann")->size(), 2u);
      ASSERT_EQ(store->list_pending_edits()->size(), 1u);
    }
    {
      test::FakeGh recovered(env);
      recovered.ok({"issue", "comment", "71"}, "");
      recovered.ok({"issue", "view", "71"}, shown({comment("2026-01-01T09:00:00Z")}));
      // The back-off is over.
      const PendingEdit waiting = store->list_pending_edits()->front();
      ASSERT_TRUE(store->record_pending_edit_failure(waiting.id, "0"));
      flush_pending_edits(*store, *gh_issues);
      EXPECT_TRUE(store->list_pending_edits()->empty());
      EXPECT_TRUE(store->unsynced_notes_for_card("Ann")->empty());
    }
    test::FakeGh after(env);
    after.ok({"issue", "view", "71"}, shown({comment("2026-01-01T09:00:00Z"), comment("2026-01-02T09:00:00Z")}));
    ASSERT_TRUE(sync::refresh_notes_from_issue(*store, "Ann", gh_issues.get()));
    EXPECT_EQ(store->notes_for_card("Ann")->size(), 2u);
    EXPECT_TRUE(store->unsynced_notes_for_card("Ann")->empty());
    // Every phase logs to the one file. Posted from here: both notes, or only
    // the second beside the one read; one more call was refused.
    int comments = 0;
    for (const test::GhCall& call : after.calls()) comments += call.args.at(1) == "comment";
    EXPECT_EQ(comments, (posted_from_here ? 2 : 1) + 1);
  }
}

// Ada's note is refused (502) on its first post, and before its retry the
// issue changes: another login posts the same text, or Ada's own post shows
// up there after all (GitHub took it, its answer was lost) and the notes
// popup reads it before the retry. The retry posts only what the issue lacks of Ada's, and the
// card ends with one note per comment.
TEST_F(FlusherTest, ANoteRetryLooksForItsAuthorsCommentAndAReadMarksItPosted) {
  const std::string text = "Called, no answer";
  const auto comment = [&](const char* login, const char* date) {
    return nlohmann::json{
        {"author", {{"login", login}}}, {"body", github::format_note_comment(text)}, {"createdAt", date}};
  };
  const auto shown = [](const std::vector<nlohmann::json>& comments) {
    return nlohmann::json{{"comments", comments}}.dump();
  };
  struct Case {
    const char* what;
    bool posted_by_first_try;  // else another login posts the text
    int retry_posts;
  };
  for (const Case c : {Case{"another login's comment", false, 1}, Case{"its own comment read by the popup", true, 0}}) {
    SCOPED_TRACE(c.what);
    test::TempEnv env;
    const std::shared_ptr<SqliteRepository> store = SqliteRepository::open(env.root() / "merrowin.db").value();
    const auto gh_issues = std::make_shared<const github::GhIssuesClient>("gh");
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "Ann"}));
    ASSERT_TRUE(store->set_card_issue_number("Ann", 71));
    const nlohmann::json before =
        c.posted_by_first_try ? comment("ada", "2026-01-01T09:00:00Z") : comment("bea", "2026-01-01T09:05:00Z");
    {
      test::FakeGh refusing(env);
      refusing.fail({"issue", "comment", "71"}, "HTTP 502: Bad Gateway\n");
      refusing.ok({"issue", "view", "71"}, shown({before}));
      auto stored = store_note_with_edit(*store, "Ann", Note{"2026-01-01", text, std::string("ada")}, true, true);
      ASSERT_TRUE(stored && stored->first_try);
      post_note(store, gh_issues, "Ann", *stored);
      ASSERT_EQ(store->list_pending_edits()->size(), 1u);
      if (c.posted_by_first_try) {
        // The notes popup reads the issue before the retry: one note.
        ASSERT_TRUE(sync::refresh_notes_from_issue(*store, "Ann", gh_issues.get()));
        EXPECT_EQ(store->notes_for_card("Ann")->size(), 1u);
      }
    }
    test::FakeGh recovered(env);
    recovered.ok({"issue", "comment", "71"}, "");
    recovered.ok({"issue", "view", "71"}, shown({before}));
    const PendingEdit waiting = store->list_pending_edits()->front();
    ASSERT_TRUE(store->record_pending_edit_failure(waiting.id, "0"));  // the back-off is over
    flush_pending_edits(*store, *gh_issues);
    EXPECT_TRUE(store->list_pending_edits()->empty());
    EXPECT_TRUE(store->unsynced_notes_for_card("Ann")->empty());
    // Every phase logs to the one file: the refused first post, then the retry's.
    int posts = 0;
    for (const test::GhCall& call : recovered.calls()) posts += call.args.at(1) == "comment";
    EXPECT_EQ(posts, 1 + c.retry_posts);

    // The issue now: Ada's comment once, beside the other login's.
    std::vector<nlohmann::json> now = {before};
    if (!c.posted_by_first_try) now.push_back(comment("ada", "2026-01-01T10:00:00Z"));
    test::FakeGh after(env);
    after.ok({"issue", "view", "71"}, shown(now));
    ASSERT_TRUE(sync::refresh_notes_from_issue(*store, "Ann", gh_issues.get()));
    std::vector<std::string> authors;
    const std::vector<Note> notes = store->notes_for_card("Ann").value();
    for (const Note& note : notes) authors.push_back(note.author.value_or(""));
    std::ranges::sort(authors);
    EXPECT_EQ(authors,
              c.posted_by_first_try ? std::vector<std::string>{"ada"} : (std::vector<std::string>{"ada", "bea"}));
  }
}

TEST_F(FlusherTest, APassDeletesAppliedEditsAndCountsFailedAttempts) {
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/11", "--method", "PATCH"}, "{}");
  gh.fail({"issue", "edit", "12"}, "HTTP 502: Bad Gateway");
  const PendingEdit good = queued("UpdateCardTitle", R"({"issue_number":11,"title":"Ann - Lens"})");
  ASSERT_TRUE(
      db->enqueue_pending_edit("serial_instance", "S1", "UpdateUnitState", R"({"body":"x","issue_number":12})"));
  const PendingEdit bad = db->list_pending_edits()->back();

  testing::internal::CaptureStderr();
  flush_pending_edits(*db, issues);
  flush_pending_edits(*db, issues);  // the failed edit now waits out its back-off
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_THAT(log, HasSubstr(fmt::format("[flusher] Flushed UpdateCardTitle for Ann (id={})\n", good.id)));
  EXPECT_THAT(log, HasSubstr(fmt::format("[flusher] Flush failed for edit {} (retry 0): UpdateUnitState GH edit "
                                         "failed: Transport(\"HTTP 502: Bad Gateway\")\n",
                                         bad.id)));
  EXPECT_THAT(log, testing::Not(HasSubstr("(retry 1)")));
  const auto left = db->list_pending_edits();
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().id, bad.id);
  EXPECT_EQ(left->front().retry_count, 1);
  ASSERT_TRUE(left->front().last_attempted_at);
  EXPECT_NEAR(std::stoll(*left->front().last_attempted_at), static_cast<double>(unix_seconds_now()), 5);
  EXPECT_EQ(gh.calls().size(), 2u);
}

// A payload that names a member twice, or gives one of another type, names
// no one edit: sending the later value wrote alice-kit's Rx to Bob's item, a
// note meant for #57 went to #58, and an option given as a number became a
// text write. Each such edit stays queued, is logged and never reaches gh;
// the other edits go out.
TEST_F(FlusherTest, APayloadThatNamesAMemberTwiceOrOfAnotherTypeIsKeptAndNeverSent) {
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/11", "--method", "PATCH"}, "{}");
  gh.ok({"issue", "comment"}, "");
  gh.ok({"api", "graphql"}, R"({"data":{}})");
  struct Case {
    std::string entity;
    std::string type;
    std::string payload;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Vision Rx - OD/alice-kit", "UpdateRecipientField",
       R"({"field":"Vision Rx - OD","project_id":"PVT_p","recipient_id":"alice-kit","recipient_id":"Bob Builder",)"
       R"("value":"+9.99"})",
       "Invalid payload JSON: duplicate field `recipient_id`"},
      {"c57", "SaveNote", R"({"card_id":"c57","content":"hi","issue_number":57,"issue_number":58})",
       "Invalid payload JSON: duplicate field `issue_number`"},
      {"Purpose/alice-kit", "UpdateRecipientField",
       R"({"field":"Purpose","option_id":7,"project_id":"PVT_p","recipient_id":"alice-kit","value":"Tester"})",
       "UpdateRecipientField payload: `option_id` is not a text"},
      {"Purpose/bea", "UpdateRecipientField",
       R"({"field":"Purpose","option_id":"opt\u00a0t","project_id":"PVT_p","recipient_id":"bea","value":"Tester"})",
       "UpdateRecipientField payload: `option_id` is not an id"},
      {"c0", "UpdateCardBody", R"({"body":"b","issue_number":0})", "UpdateCardBody payload missing issue_number"},
      {"c63", "UpdateCardBody", R"({"body":"b","issue_number":9223372036854775808})",
       "UpdateCardBody payload missing issue_number"},
  };
  for (const Case& c : cases) ASSERT_TRUE(db->enqueue_pending_edit("card", c.entity, c.type, c.payload));
  const PendingEdit good = queued("UpdateCardTitle", R"({"issue_number":11,"title":"Ann - Lens"})");

  testing::internal::CaptureStderr();
  flush_pending_edits(*db, issues);
  const std::string log = testing::internal::GetCapturedStderr();

  const auto left = db->list_pending_edits();
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), cases.size());
  for (const Case& c : cases) {
    const auto kept = std::ranges::find(*left, c.payload, &PendingEdit::payload);
    ASSERT_NE(kept, left->end()) << c.payload;
    EXPECT_EQ(kept->retry_count, 1) << c.payload;
    EXPECT_THAT(log, HasSubstr(fmt::format("[flusher] Flush failed for edit {} (retry 0): {}\n", kept->id, c.error)));
  }
  EXPECT_THAT(log, HasSubstr(fmt::format("[flusher] Flushed UpdateCardTitle for Ann (id={})", good.id)));
  EXPECT_EQ(gh.calls().size(), 1u);
}

TEST_F(FlusherTest, AnEditFailedFifteenTimesIsListedButNeverAppliedUntilReplaced) {
  gh.ok({"issue", "edit"}, "");
  const PendingEdit edit = queued("UpdateCardBody", R"({"body":"b","issue_number":4})");
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(db->record_pending_edit_failure(edit.id, "0"));
  flush_pending_edits(*db, issues);
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_EQ(db->list_pending_edits()->size(), 1u);
  EXPECT_EQ(*db->count_pending_edits(), 0);

  queued("UpdateCardBody", R"({"body":"c","issue_number":4})");
  flush_pending_edits(*db, issues);
  EXPECT_EQ(gh.calls().size(), 1u);
  EXPECT_TRUE(db->list_pending_edits()->empty());
}

TEST_F(FlusherTest, UnitStateEditCarriesTheGivenStateAndReplacesAnOlderOne) {
  ASSERT_TRUE(db->upsert_product(Product{.product_id = "P", .name = "Lens"}));
  ASSERT_TRUE(db->upsert_serial_instance(
      SerialInstance{.serial_id = "S", .product_id = "P", .state = "Available", .github_issue_number = 42}));
  queue_unit_state_edit(*db, "P", "S", "Packing", std::nullopt);
  queue_unit_state_edit(*db, "P", "S", "Assigned", std::string("C"));

  const auto edits = db->list_pending_edits();
  ASSERT_TRUE(edits);
  ASSERT_EQ(edits->size(), 1u);
  const PendingEdit& edit = edits->front();
  EXPECT_EQ(edit.entity_type, "serial_instance");
  EXPECT_EQ(edit.entity_id, "P/S");
  EXPECT_EQ(edit.edit_type, "UpdateUnitState");
  const auto payload = nlohmann::json::parse(edit.payload);
  EXPECT_EQ(edit.payload.find('\n'), std::string::npos);
  EXPECT_EQ(payload["issue_number"], 42);
  EXPECT_EQ(payload["body"],
            "```json\n{\n  \"assigned_card_id\": \"C\",\n  \"product_id\": \"P\",\n  \"schema_version\": 1,\n"
            "  \"serial_id\": \"S\",\n  \"state\": \"Assigned\"\n}\n```");
}

// One serial under two products is two units: each keeps its queued edit,
// each edit reaches its own unit's issue, and an older edit queued under the
// bare serial still flushes unless its own unit has a newer one.
TEST_F(FlusherTest, UnitsSharingASerialKeepAnEditEachAndFlushToTheirOwnIssues) {
  gh.ok({"issue", "edit"}, "");
  ASSERT_TRUE(db->upsert_product(Product{.product_id = "lens", .name = "Lens"}));
  ASSERT_TRUE(db->upsert_product(Product{.product_id = "case", .name = "Case"}));
  ASSERT_TRUE(db->upsert_serial_instance(
      SerialInstance{.serial_id = "L-1", .product_id = "lens", .state = "Available", .github_issue_number = 41}));
  ASSERT_TRUE(db->upsert_serial_instance(
      SerialInstance{.serial_id = "L-1", .product_id = "case", .state = "Available", .github_issue_number = 42}));
  ASSERT_TRUE(db->upsert_serial_instance(
      SerialInstance{.serial_id = "M-1", .product_id = "lens", .state = "Available", .github_issue_number = 43}));
  // Older rows: M-1's has no newer edit and flushes; Case L-1's is replaced
  // by the edit queued after it.
  const auto legacy = [&](const std::string& product, const std::string& serial, int issue) {
    ASSERT_TRUE(db->enqueue_pending_edit("serial_instance", serial, "UpdateUnitState",
                                         unit_state_edit(serial, product, "Old", std::nullopt, issue).payload));
  };
  legacy("lens", "M-1", 43);
  legacy("case", "L-1", 42);
  queue_unit_state_edit(*db, "lens", "L-1", "Packing", std::nullopt);
  queue_unit_state_edit(*db, "case", "L-1", "Assigned", std::string("C"));

  const auto queued_edits = db->list_pending_edits();
  ASSERT_TRUE(queued_edits);
  std::vector<std::string> ids;
  for (const PendingEdit& edit : *queued_edits) ids.push_back(edit.entity_id);
  EXPECT_THAT(ids, testing::UnorderedElementsAre("M-1", "L-1", "lens/L-1", "case/L-1"));
  EXPECT_TRUE(db->count_pending_edits_for("serial_instance", "lens/L-1").value());

  flush_pending_edits(*db, issues);
  EXPECT_TRUE(db->list_pending_edits()->empty());
  std::map<std::string, std::string> bodies;  // issue number -> body sent
  for (const auto& call : gh.calls()) {
    const auto number = call.args.at(2);
    ASSERT_EQ(call.files.size(), 1u);
    ASSERT_FALSE(bodies.contains(number)) << number << " edited twice";
    bodies[number] = call.files.begin()->second;
  }
  ASSERT_EQ(bodies.size(), 3u);
  const auto unit_of = [&](const std::string& number) { return github::parse_unit_issue_body(bodies[number]).value(); };
  EXPECT_EQ(unit_of("41").product_id, "lens");
  EXPECT_EQ(unit_of("41").state, "Packing");
  EXPECT_EQ(unit_of("42").product_id, "case");
  EXPECT_EQ(unit_of("42").state, "Assigned");
  EXPECT_EQ(unit_of("43").state, "Old");
}

TEST_F(FlusherTest, UnitStateEditSkipsUnitsWithoutAnIssue) {
  ASSERT_TRUE(db->upsert_product(Product{.product_id = "P", .name = "Lens"}));
  ASSERT_TRUE(db->upsert_serial_instance(SerialInstance{.serial_id = "S", .product_id = "P", .state = "Available"}));
  testing::internal::CaptureStderr();
  queue_unit_state_edit(*db, "P", "S", "Packing", std::nullopt);
  queue_unit_state_edit(*db, "P", "T", "Packing", std::nullopt);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[queue_unit_state_edit] Unit S has no github_issue_number — skipping GH write-back\n"
            "[queue_unit_state_edit] Unit T not found\n");
  EXPECT_TRUE(db->list_pending_edits()->empty());
}

TEST_F(FlusherTest, AWokenFlusherPassesAtOnceAndReportsTheCount) {
  gh.fail({"issue", "edit"}, "HTTP 502");
  auto counts = std::make_shared<std::vector<std::int32_t>>();
  auto mutex = std::make_shared<std::mutex>();
  auto shared_issues = std::make_shared<const github::GhIssuesClient>("gh");
  ASSERT_TRUE(spawn_pending_edit_flusher(db, shared_issues, [counts, mutex](std::int32_t n) {
    std::lock_guard lock(*mutex);
    counts->push_back(n);
  }));
  queued("UpdateCardBody", R"({"body":"b","issue_number":4})");

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    {
      std::lock_guard lock(*mutex);
      if (!counts->empty()) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the flusher never passed";
    // A wake reaches only a flusher that already waits, and the thread may not be there yet.
    wake_flusher();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::lock_guard lock(*mutex);
  EXPECT_EQ(counts->front(), 1);  // the failed edit is still live
  EXPECT_EQ(db->list_pending_edits()->front().retry_count, 1);
}

}  // namespace
}  // namespace mw::actions
