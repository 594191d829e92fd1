// A saved note: what save_note stores at once, and what its first post on
// the "note-post" worker posts, marks, queues and logs, against a real store
// and the fake gh.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/actions/note_actions.h"
#include "integrations/github/issue_bodies.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw::actions {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

class SavingANote : public test::DbTest {
 protected:
  void add_card(Card card) {
    ASSERT_TRUE(repo->upsert_card(card));
    if (card.github_issue_number) {
      ASSERT_TRUE(repo->set_card_issue_number(card.card_id, *card.github_issue_number));
    }
  }
  static Note note(const std::string& text) { return {"2025-01-02", text, "ann"}; }

  // Runs `start` with a completion and waits for it; the worker's lines are
  // what it logged meanwhile.
  std::string run_and_wait(const std::function<void(std::function<void()>)>& start) {
    ::testing::internal::CaptureStderr();
    std::promise<void> done;
    start([&done] { done.set_value(); });
    EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return ::testing::internal::GetCapturedStderr();
  }
  // save_note as the live client calls it, waited for.
  std::string save(const std::string& card, const std::string& text, StoredNote* stored = nullptr) {
    return run_and_wait([&](std::function<void()> posted) {
      auto saved = save_note(repo, github::found_issues_client(issues), card, note(text), true, std::move(posted));
      ASSERT_TRUE(saved);
      if (stored) *stored = *saved;
    });
  }
  std::string post(const std::string& card, const StoredNote& stored) {
    return run_and_wait([&](std::function<void()> posted) {
      post_note_worker(repo, github::found_issues_client(issues), card, stored, std::move(posted));
    });
  }

  std::vector<PendingEdit> queued() { return repo->list_pending_edits().value(); }
  std::vector<json> save_note_payloads() {
    std::vector<json> payloads;
    for (const PendingEdit& edit : queued()) {
      EXPECT_EQ(edit.edit_type, "SaveNote");
      payloads.push_back(json::parse(edit.payload));
    }
    return payloads;
  }
  Strings unsynced(const std::string& card) {
    Strings contents;
    const std::vector<UnsyncedNote> notes = repo->unsynced_notes_for_card(card).value();
    for (const UnsyncedNote& n : notes) contents.push_back(n.content);
    return contents;
  }
  // The comments posted on the issue, as handed to gh.
  Strings comments_on(const std::string& issue) {
    Strings texts;
    for (const test::GhCall& call : gh.calls()) {
      if (call.args.size() >= 3 && call.args[0] == "issue" && call.args[1] == "comment" && call.args[2] == issue)
        texts.push_back(call.files.empty() ? "" : call.files.begin()->second);
    }
    return texts;
  }

  test::FakeGh gh{env};
  const std::shared_ptr<const github::GhIssuesClient> issues = std::make_shared<const github::GhIssuesClient>("gh");
};

TEST_F(SavingANote, PostsTheSavedNoteAndMarksExactlyThatNote) {
  add_card({.card_id = "c", .github_issue_number = 12});
  // An earlier unposted note with a later date: the newest date is not
  // necessarily the note this worker posts.
  ASSERT_TRUE(repo->insert_note("c", {"2099-01-01", "waiting", "ann"}));
  gh.ok({"issue", "comment"}, "");

  EXPECT_THAT(save("c", "hello"), HasSubstr("[note-sync] Posted comment on issue #12 for c\n"));
  EXPECT_EQ(comments_on("12"), Strings{github::format_note_comment("hello")});
  EXPECT_EQ(unsynced("c"), Strings{"waiting"});
  EXPECT_TRUE(queued().empty());
}

// The note and its edit are one write, the edit already counted as tried:
// whatever stops the post, the flusher finds it and looks at the issue first.
TEST_F(SavingANote, IsQueuedWithItsEditBeforeItsPostRuns) {
  add_card({.card_id = "c", .github_issue_number = 12});
  gh.fail({"issue", "comment"}, "timeout");

  auto stored = store_note_with_edit(*repo, "c", note("hello"), /*post=*/true, /*try_now=*/true);
  ASSERT_TRUE(stored && stored->first_try);
  auto edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].id, *stored->first_try);
  EXPECT_EQ(edits[0].entity_type, "card");
  EXPECT_EQ(edits[0].retry_count, 1);
  EXPECT_EQ(save_note_payloads(),
            (std::vector<json>{
                {{"card_id", "c"}, {"content", "hello"}, {"issue_number", 12}, {"note_rowid", stored->rowid}}}));

  EXPECT_THAT(post("c", *stored), HasSubstr("[note-sync] GH comment failed, queueing: Transport(\"timeout\")\n"));
  // The failure is the attempt counted with the edit: one write, not two.
  edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].retry_count, 1);
  EXPECT_EQ(unsynced("c"), Strings{"hello"});
}

TEST_F(SavingANote, WithoutAnIssueWaitsInTheQueue) {
  add_card({.card_id = "c"});
  StoredNote stored;
  EXPECT_THAT(save("c", "hello", &stored), HasSubstr("[note-sync] No issue number for c, queued SaveNote\n"));
  EXPECT_FALSE(stored.first_try);
  EXPECT_EQ(save_note_payloads(),
            (std::vector<json>{{{"card_id", "c"}, {"content", "hello"}, {"note_rowid", stored.rowid}}}));
  EXPECT_EQ(queued()[0].retry_count, 0);
  EXPECT_TRUE(gh.calls().empty());
}

// A blank note, and any note of an unassigned card (it never gets an issue),
// is stored and goes nowhere.
TEST_F(SavingANote, BlankOrOfAnUnassignedCardStaysLocal) {
  add_card({.card_id = "unassigned:order:5", .is_unassigned = true});
  add_card({.card_id = "c", .github_issue_number = 12});
  const std::vector<std::pair<std::string, std::string>> cases = {{"unassigned:order:5", "hello"}, {"c", "  \n "}};
  for (const auto& [card, text] : cases) {
    save(card, text);
    EXPECT_EQ(unsynced(card), Strings{text}) << card;
  }
  EXPECT_TRUE(queued().empty());
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(SavingANote, AlreadyPostedByTheCardIssueSyncIsNotPostedAgain) {
  add_card({.card_id = "c", .github_issue_number = 12});
  auto stored = store_note_with_edit(*repo, "c", note("hello"), /*post=*/true, /*try_now=*/true);
  ASSERT_TRUE(stored && stored->first_try);
  ASSERT_TRUE(repo->mark_note_synced(stored->rowid, "2025-01-01"));
  post("c", *stored);
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_TRUE(queued().empty());
}

}  // namespace
}  // namespace mw::actions
