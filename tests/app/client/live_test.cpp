/*
 * Runs a live client with its own sync thread against a scripted gh, and checks what it publishes,
 * logs and stores. Outcomes are posted to the test thread's loop, so a test sees one only after
 * pumping that loop, which runs the callback that records it under a mutex. Answers for gh are
 * laid down before the client is created, because its first cycle starts without being asked.
 * Tests about cycles keep the thread running; those about notes and items let one cycle end and
 * stop it first.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "app/client/live_client.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "integrations/http/deadlines.h"
#include "service/db/database_path.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/core/ui_loop.h"
#include "tests/app/sync/test_support.h"

namespace mw {
namespace {

using namespace std::chrono_literals;

// The outcomes the client published, shared with the callback so a late
// post can never reach a finished test.
struct Published {
  std::mutex mutex;
  // The count is 0 both for an outcome that carries no changes and for one with an empty list, so
  // the status code is what tells a failed cycle.
  std::vector<std::pair<std::size_t, std::int32_t>> outcomes;  // (snapshots, status code)
};

struct LiveClientTest : testing::Test {
  LiveClientTest() {
    // The sync thread posts its outcomes to this thread's loop.
    test::TestUiLoop::install();
    // Answers the login probe. The login read back is "octo", without the line break, and it
    // becomes the author of saved notes.
    gh.ok({"api", "user"}, "octo\n");
  }

  // Lays down the project answer and then creates the client, in that order since the first cycle
  // may read the project at once. A rule that a test has already set for the same arguments wins
  // over the one added here, which is how tests slow the read down or make it hang. On failure it
  // records the error and returns null, so callers assert on the result before using it.
  std::shared_ptr<LiveClient> make_client(bool project_readable = true) {
    if (project_readable) {
      gh.ok({"api", "graphql"}, test::project_page(nlohmann::json::array({test::project_item("I1", "Ann")})));
    } else {
      gh.fail({"api", "graphql"}, "boom");
    }
    // The configuration names a token, but `secrets` starts out empty: cycles run with
    // shopify_token=false, and a good one ends as connected without Shopify.
    auto client = LiveClient::create(
        AppConfig{.shopify_store_slug = "merro-win",
                  .shopify_secret_ref = "wincred:shopify/token",
                  .github_project_node_id = "PVT_1"},
        [published = published](SyncOutcome outcome) {
          std::lock_guard lock(published->mutex);
          published->outcomes.emplace_back(outcome.changes ? outcome.changes->size() : 0, outcome.status);
        },
        secrets);
    EXPECT_TRUE(client) << (client ? "" : client.error());
    return client ? *client : nullptr;
  }

  // A client whose first cycle has ended and whose thread is stopped, so no
  // gh call can outlive the test's private PATH.
  std::shared_ptr<LiveClient> idle_client() {
    // Both waits must come before stop(), as a stopped client publishes nothing more. Waiting for
    // the login also matters to the note tests, which expect "octo" as the author.
    auto client = make_client();
    if (!client) return nullptr;
    EXPECT_TRUE(wait_for_outcomes(1, 20s));
    // The gh probe lands on this thread too.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!client->gh_known() && std::chrono::steady_clock::now() < until) test::TestUiLoop::run_posted();
    EXPECT_TRUE(client->gh_known());
    client->stop();
    return client;
  }

  // Locks for the length of the count only. wait_for_outcomes() calls this on each turn, and the
  // callback it pumps takes the same non-recursive mutex on the same thread, so a test that pumps
  // while holding the lock would deadlock. That is why tests confine their locks to small blocks
  // or take them after the last wait.
  std::size_t outcome_count() {
    std::lock_guard lock(published->mutex);
    return published->outcomes.size();
  }

  // Runs the event loop until `count` outcomes arrived or `limit` passed.
  bool wait_for_outcomes(std::size_t count, std::chrono::milliseconds limit) {
    // `count` is the total since the client was made, not the number of new outcomes: after a
    // first one, waiting for 2 means waiting for one more. The loop polls without sleeping, and
    // the count after it answers for a limit too short to allow a single turn.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      test::TestUiLoop::run_posted();
      if (outcome_count() >= count) return true;
    }
    return outcome_count() >= count;
  }

  // `gh` is built from `env`, so `env` has to be declared first.
  test::TempEnv env;
  test::FakeGh gh{env};
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<Published> published = std::make_shared<Published>();
};

TEST_F(LiveClientTest, PublishesEachCycleAndARefreshDuringTheWaitStartsTheNextOne) {
  auto client = make_client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(wait_for_outcomes(1, 20s));
  {
    std::lock_guard lock(published->mutex);
    EXPECT_EQ(published->outcomes[0].second, kStatusConnectedWithoutShopify);  // no token stored
  }
  // One project item ends up in two places: the in-memory entries and a recipient row whose id is
  // the name "Ann" and whose colour is white. Both can be read here because the outcome is
  // published after the cycle has written them.
  EXPECT_EQ(client->project_recipient_entries()->copy(),
            (std::vector<ProjectRecipientEntry>{{"Ann", "Ann", "I1", false}}));
  EXPECT_EQ(*client->database()->list_recipients(),
            (std::vector<Recipient>{{.recipient_id = "Ann", .github_item_id = "I1", .purpose_color = "#ffffff"}}));

  // Without the request the next cycle would be five minutes away.
  ASSERT_TRUE(client->refresh_card("no-such-card"));
  // Ten seconds is far below the five-minute wait, so a second outcome can only come from the
  // request. The card id is unknown to the store, yet the refresh is accepted and a cycle starts.
  EXPECT_TRUE(wait_for_outcomes(2, 10s));

  // A replaced client publishes nothing more, even when asked to refresh.
  client->stop();
  // After stop() the request still reports success, so its result doesn't tell whether a cycle
  // will follow. The check below uses up its full three seconds when it passes.
  ASSERT_TRUE(client->refresh_all());
  EXPECT_FALSE(wait_for_outcomes(3, 3s));
}

TEST_F(LiveClientTest, ARefreshAskedForWhileACycleRunsStartsTheNextOne) {
  // The project read of each cycle takes a while, so the request lands in it.
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = test::project_page(nlohmann::json::array({test::project_item("I1", "Ann")})),
         .delay_ms = 1500});
  auto client = make_client();
  ASSERT_TRUE(client);
  // gh.calls() lists a call that has started but not yet answered, so a "graphql" entry shows that
  // the read is in its 1.5 s delay.
  const auto reading = [&] {
    return std::ranges::any_of(gh.calls(),
                               [](const test::GhCall& c) { return c.args.size() > 1 && c.args[1] == "graphql"; });
  };
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!reading() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(reading());
  ASSERT_EQ(outcome_count(), 0u);
  // The cycle under way read the project before this request: one more runs.
  ASSERT_TRUE(client->refresh_all());
  // The first outcome belongs to the cycle under way, the second to the request. Had the request
  // been merged into the running cycle, only one would arrive. The two reads take about 3 s
  // together, well within the limit.
  EXPECT_TRUE(wait_for_outcomes(2, 20s));
  client->stop();
}

TEST_F(LiveClientTest, AFailedCycleIsPublishedAsDisconnected) {
  // Capturing starts before the client exists, since the sync thread logs its first line as soon
  // as it runs. stop() then comes before the captured text is fetched, so the log of the cycle is
  // complete.
  testing::internal::CaptureStderr();
  auto client = make_client(false);
  ASSERT_TRUE(client);
  ASSERT_TRUE(wait_for_outcomes(1, 20s));
  client->stop();
  const std::string log = testing::internal::GetCapturedStderr();
  std::lock_guard lock(published->mutex);
  EXPECT_EQ(published->outcomes[0].second, kStatusDisconnected);
  EXPECT_THAT(log, testing::HasSubstr("[sync_thread] Starting sync cycle 1 (shopify_token=false)\n"));
  EXPECT_THAT(log, testing::HasSubstr("[sync_thread] Sync cycle 1 result: ok=false\n"));
  EXPECT_THAT(log, testing::HasSubstr("[sync_thread] Sync cycle 1 error: GitHub ingest failed: Transport("));
}

TEST_F(LiveClientTest, AProjectReadPastItsDeadlineFailsTheCycleAndTheNextCycleRuns) {
  // The deadlines are set before the client starts its first read. With 300 ms against an answer
  // 600,000 ms away, the cycle fails through the deadline and not through an answer from gh.
  remote::set_test_deadlines(300ms, 300ms, 300ms);
  gh.on({.args_prefix = {"api", "graphql"}, .delay_ms = 600000});  // a network that never answers
  testing::internal::CaptureStderr();
  auto client = make_client(/*project_readable=*/true);  // the hanging rule comes first
  ASSERT_TRUE(client);
  // The waits are kept as values instead of being asserted on the spot: when one fails, the thread
  // is still stopped, the short deadlines are still cleared for later tests, and the log can be
  // printed with the failure.
  const bool first = wait_for_outcomes(1, 20s);
  ASSERT_TRUE(client->refresh_all());
  const bool second = wait_for_outcomes(2, 20s);
  client->stop();
  remote::set_test_deadlines({}, {}, {});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first && second) << log;
  {
    std::lock_guard lock(published->mutex);
    EXPECT_EQ(published->outcomes[0].second, kStatusDisconnected);
  }
  EXPECT_THAT(log, testing::HasSubstr("gh did not answer within 300 ms: api graphql …\n"));
  EXPECT_THAT(log, testing::HasSubstr("[sync_thread] Sync cycle 1 result: ok=false\n"));
  EXPECT_THAT(log, testing::HasSubstr("[sync_thread] Starting sync cycle 2 "));
}

TEST_F(LiveClientTest, StartsByRemovingTheLegacyQueueFileAndKnowsTheGhLogin) {
  // The file has to be in place before the client is created, because it is removed during
  // start-up only. It lies beside the database.
  const auto legacy = database_path()->parent_path() / "pending_edits.json";
  test::write_text(legacy, "[]");
  testing::internal::CaptureStderr();
  auto client = idle_client();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(client);
  EXPECT_FALSE(std::filesystem::exists(legacy));
  EXPECT_THAT(log, testing::HasSubstr("[startup] Removed legacy pending_edits.json\n"));
  EXPECT_EQ(client->gh_login(), "octo");
  EXPECT_TRUE(client->issues_client());
}

TEST_F(LiveClientTest, ABlankNoteIsStoredWithTodaysDateAndTheLoginAndNotPosted) {
  auto client = idle_client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->database()->upsert_card(Card{.card_id = "Ann"}));
  // Blank text is neither rejected nor trimmed: the spaces and the line break are stored as given.
  ASSERT_TRUE(client->save_note("Ann", "  \n "));
  const auto notes = client->database()->notes_for_card("Ann");
  ASSERT_TRUE(notes);
  EXPECT_EQ(*notes, (std::vector<Note>{{today_date(), "  \n ", "octo"}}));
  for (const auto& call : gh.calls()) EXPECT_FALSE(call.args.size() > 1 && call.args[1] == "comment");

  // A note needs a stored card, which is why "Ann" is inserted above. For an unknown id the
  // store's write error is passed on behind a fixed prefix.
  const auto missing = client->save_note("nobody", "hi");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error(), testing::StartsWith("SQLite note write error: "));
}

TEST_F(LiveClientTest, ANoteIsPostedToTheCardsIssueInTheBackground) {
  gh.ok({"issue", "comment", "5"}, "");
  auto client = idle_client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->database()->upsert_card(Card{.card_id = "Ann"}));
  ASSERT_TRUE(client->database()->set_card_issue_number("Ann", 5));
  ASSERT_TRUE(client->save_note("Ann", "Shipped"));

  // save_note() returns before the post is done, and the note counts as unsynced until gh has
  // accepted it. The post runs although the sync thread is stopped, and this wait only sleeps, so
  // neither that thread nor the UI loop is needed to mark the note as synced.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!client->database()->unsynced_notes_for_card("Ann")->empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(client->database()->unsynced_notes_for_card("Ann")->empty());
  EXPECT_EQ(*client->database()->notes_for_card("Ann"), (std::vector<Note>{{today_date(), "Shipped", "octo"}}));
}

TEST_F(LiveClientTest, ASecondNotesFetchForACardInFlightEndsAtOnce) {
  gh.on({.args_prefix = {"issue", "view", "5"}, .stdout_text = R"({"comments":[]})", .delay_ms = 1500});
  auto client = idle_client();
  ASSERT_TRUE(client);
  ASSERT_TRUE(client->database()->upsert_card(Card{.card_id = "Ann"}));
  ASSERT_TRUE(client->database()->set_card_issue_number("Ann", 5));

  // The counter is shared by value with the callbacks, so one that runs after the test has given
  // up still has a live counter to raise.
  auto done = std::make_shared<std::atomic<int>>(0);
  client->fetch_notes("Ann", [done] { ++*done; });
  client->fetch_notes("Ann", [done] { ++*done; });
  // The first fetch is held up for 1.5 s by its gh call, so a count of 1 right here can only come
  // from the second call, which runs its callback before returning.
  EXPECT_EQ(done->load(), 1);  // the second call's callback, at once
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (done->load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done->load(), 2);
  // Two requests but a single `view` call: the second one is answered without reading anything
  // itself.
  int views = 0;
  for (const auto& call : gh.calls()) views += call.args.size() > 1 && call.args[1] == "view";
  EXPECT_EQ(views, 1);

  client->fetch_notes("Ann", [done] { ++*done; });  // the first fetch has ended: a new one runs
  while (done->load() < 3 && std::chrono::steady_clock::now() < until + 10s) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(done->load(), 3);
}

TEST_F(LiveClientTest, ItemOperationsReportTheStoresErrorsInDiagnosticForm) {
  auto client = idle_client();
  ASSERT_TRUE(client);
  const auto id = client->add_item("Ann", "Lens", std::string("S1"), std::nullopt);
  ASSERT_TRUE(id);
  ASSERT_TRUE(client->update_item(*id, "Lens II"));
  ASSERT_TRUE(client->remove_item(*id));
  // The error text holds the kind of error with its message in quotes, not the bare message, so
  // code that compares it must expect both.
  EXPECT_EQ(client->remove_item("x").error(), "NotFound(\"item x not found\")");
}

}  // namespace
}  // namespace mw
