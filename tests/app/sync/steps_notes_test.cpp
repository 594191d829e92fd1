/*
 * Checks that a card's notes and the comments of its GitHub issue end up matching, with no note
 * posted twice or lost. A note is a database row that is either posted or not, and an unposted one
 * may also have a SaveNote edit waiting in the queue. The tests cover who posts such a note, the
 * sync or the queue, then what a refresh from the issue may add or remove, and last how an edit's
 * payload names its note.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "app/actions/note_actions.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/sync/card_issue_sync.h"
#include "app/sync/note_sync.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// The helpers leave a note in different states: note() writes a bare row, posted or not, store()
// adds a waiting edit to the row, and post() goes through save_note and waits for its first post
// to end.
struct Notes : StepsTest {
  std::int64_t note(const std::string& card, const std::string& date, const std::string& content, bool posted = false) {
    auto rowid = db->insert_note(card, {date, content, "ann"});
    EXPECT_TRUE(rowid);
    if (posted && rowid) {
      EXPECT_TRUE(db->mark_note_synced(*rowid, "2025-01-01"));
    }
    return rowid.value_or(0);
  }

  // A save as the live client makes it: the note and its edit in one write.
  void store(const std::string& card, const std::string& text) {
    EXPECT_TRUE(actions::store_note_with_edit(*db, card, {"2025-01-02", text, "ann"}, /*post=*/true, /*try_now=*/true));
  }
  // The user's save of a note, through save_note, once its first post is over.
  void post(const std::string& card, const std::string& text) {
    // The callback holds a reference to this local promise, so the function must not return before
    // it has run. The ASSERT stands ahead of the wait because a save that failed may never call
    // back.
    std::promise<void> posted;
    const auto stored = actions::save_note(db, github::found_issues_client(issues), card, {"2025-01-02", text, "ann"},
                                           /*try_now=*/true, [&] { posted.set_value(); });
    ASSERT_TRUE(stored);
    posted.get_future().wait();
  }

  // Sorted by text, so comparisons do not depend on the order in which the database returns the
  // rows.
  Strings stored_contents(const std::string& card) {
    Strings contents;
    const auto notes = db->notes_for_card(card);
    EXPECT_TRUE(notes);
    for (const auto& n : notes.value_or(std::vector<Note>{})) contents.push_back(n.content);
    std::ranges::sort(contents);
    return contents;
  }
};

TEST_F(Notes, NoDoublePostWhenTheIssueAppearsWhileASaveNoteWaits) {
  add_card({.card_id = "alice", .recipient_id = "alice", .recipient_name = "Alice"});
  note("alice", "2025-01-01", "older, never queued");
  store("alice", "queued with its row");
  // An edit from before edits carried the row id names its note by content.
  note("alice", "2025-01-03", "queued long ago");
  ASSERT_TRUE(
      db->enqueue_pending_edit("card", "alice", "SaveNote", R"({"card_id":"alice","content":"queued long ago"})"));
  // A dead edit (15 failures) will never post its note: the sync does.
  const auto dead_note = note("alice", "2025-01-04", "dead edit");
  ASSERT_TRUE(db->enqueue_pending_edit(
      "card", "alice", "SaveNote",
      json({{"card_id", "alice"}, {"content", "dead edit"}, {"note_rowid", dead_note}}).dump()));
  // The dead edit was queued last and is expected at the back of the list. Its id is needed to
  // record the failures on it alone.
  const auto dead = queued().back().id;
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(db->record_pending_edit_failure(dead, "1"));

  gh.ok(test::kIssueCreate, test::created_issue(42));
  gh.ok({"api"}, "4200");
  gh.ok({"issue", "comment"}, "");
  ASSERT_EQ(sync::sync_card_issues(*issues, *db), 1u);

  Strings posted;
  for (const auto& call : calls_of({"issue", "comment", "42"})) posted.push_back(handed(call));
  // The sync posts the note that has no edit and the one whose edit is dead, in date order. The
  // other two still have a live edit that will post them, so posting them here would make a second
  // comment.
  EXPECT_EQ(posted,
            (Strings{github::format_note_comment("older, never queued"), github::format_note_comment("dead edit")}));
  EXPECT_EQ(unsynced("alice"), (Strings{"queued with its row", "queued long ago"}));
}

TEST_F(Notes, RefreshTakesTheIssuesNotesAndKeepsUnpostedOnes) {
  add_card({.card_id = "c", .recipient_id = "c", .github_issue_number = 4});
  // This row counts as posted but is missing from the listing below, so the refresh must drop it.
  // The next one was never posted, so its absence there proves nothing and it stays.
  note("c", "2025-01-01", "posted, since deleted on GitHub", /*posted=*/true);
  note("c", "2025-01-02", "not posted yet");
  gh.ok({"issue", "view", "4"},
        json{{"comments",
              {{{"author", {{"login", "bob"}}},
                {"body", github::format_note_comment("from GitHub")},
                {"createdAt", "2025-02-01T10:00:00Z"}},
               {{"author", {{"login", "bot"}}}, {"body", "not a note"}, {"createdAt", "2025-02-02T10:00:00Z"}}}}}
            .dump());

  // Allows one fetch per card at a time: the second try_begin is refused until the worker has
  // released the card.
  auto in_flight = std::make_shared<sync::NotesInFlight>();
  ASSERT_TRUE(in_flight->try_begin("c"));
  EXPECT_FALSE(in_flight->try_begin("c"));
  int done = 0;
  sync::notes_fetch_worker(
      "c", db, in_flight, [&] { ++done; }, issues);

  EXPECT_EQ(done, 1);
  EXPECT_TRUE(in_flight->try_begin("c"));
  EXPECT_EQ(stored_contents("c"), (Strings{"from GitHub", "not posted yet"}));
  const auto notes = db->notes_for_card("c");
  ASSERT_TRUE(notes);
  const auto remote = std::ranges::find(*notes, "from GitHub", &Note::content);
  ASSERT_NE(remote, notes->end());
  // The comment's login and creation time become the note's author and date, and the text is
  // stored without the comment format around it.
  EXPECT_EQ(*remote, (Note{"2025-02-01T10:00:00Z", "from GitHub", "bob"}));
}

TEST_F(Notes, ARefreshThatCannotRunChangesNothingAndStillCompletes) {
  add_card({.card_id = "c", .recipient_id = "c", .github_issue_number = 4});
  add_card({.card_id = "d", .recipient_id = "d"});
  note("c", "2025-01-01", "kept", /*posted=*/true);
  gh.fail({"issue", "view"}, "boom");
  auto in_flight = std::make_shared<sync::NotesInFlight>();
  int done = 0;

  testing::internal::CaptureStderr();
  // Card c has an issue but the view fails, and d has no issue to ask. Either way the worker must
  // release the card and call back, or later refreshes of it would be refused.
  for (const char* card : {"c", "d"}) {
    ASSERT_TRUE(in_flight->try_begin(card));
    sync::notes_fetch_worker(
        card, db, in_flight, [&] { ++done; }, issues);
  }
  sync::notes_fetch_worker(
      "c", db, in_flight, [&] { ++done; }, nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[notes-fetch] c: list_issue_comments: Transport(\"boom\")\n"));
  EXPECT_EQ(done, 3);
  // A failed listing is not an empty one: the posted note stays.
  EXPECT_EQ(stored_contents("c"), Strings{"kept"});
  EXPECT_EQ(calls_of({"issue", "view"}).size(), 1u);  // none for the card without issue or without client
  EXPECT_TRUE(in_flight->try_begin("c"));
  EXPECT_TRUE(in_flight->try_begin("d"));
}

// What a refresh may remove by absence: the issue answers its comments late
// while the user posts a note, or answers a listing that left a comment out.
// Neither listing can show every posted note, so none goes for missing.
TEST_F(Notes, ARefreshRemovesOnlyWhatAWholeListingBegunBeforeCouldShow) {
  const json seen = {{"author", {{"login", "ann"}}},
                     {"body", github::format_note_comment("seen")},
                     {"createdAt", "2025-01-01T10:00:00Z"}};
  struct Case {
    const char* what;
    json comments;
    bool post_during_the_read;
    Strings after;
    std::string line;  // logged by the refresh
  };
  // In the second case the comment IC_9 has a number as its body and cannot be read, so the
  // listing is not whole. "posted before" survives there and is removed only in the third case,
  // where the listing is whole.
  const std::vector<Case> cases = {
      {"a note posted during the read", json::array({seen}), true, {"seen", "sent during the read"}, ""},
      {"a comment left out",
       json::array({seen, {{"id", "IC_9"}, {"body", 9}, {"author", {{"login", "ann"}}}}}),
       false,
       {"posted before", "seen"},
       "[notes-fetch] Notes of c left out of the issue's listing, so none is removed: comment IC_9: `body` is not a "
       "text\n"},
      {"a whole listing", json::array({seen}), false, {"seen"}, ""},
  };
  add_card({.card_id = "c", .recipient_id = "c", .github_issue_number = 4});
  gh.ok({"issue", "comment"}, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the posted notes of the previous case by storing an empty list with their ids as the
    // ones that may go.
    ASSERT_TRUE(db->upsert_notes_for_card("c", {}, db->posted_note_ids("c").value()));
    note("c", "2025-01-01", "seen", /*posted=*/true);
    if (!c.post_during_the_read) note("c", "2025-01-01", "posted before", /*posted=*/true);
    // A fresh fake per case begins with no recorded calls, so the wait below cannot mistake an
    // earlier case's view for this one.
    test::FakeGh listing(env);
    listing.on({.args_prefix = {"issue", "view", "4"},
                .stdout_text = json{{"comments", c.comments}}.dump(),
                .delay_ms = c.post_during_the_read ? 1500 : 0});
    listing.ok({"issue", "comment"}, "");

    testing::internal::CaptureStderr();
    std::expected<void, std::string> refreshed;
    std::thread refresh([&] { refreshed = sync::refresh_notes_from_issue(*db, "c", issues.get()); });
    if (c.post_during_the_read) {
      // Waits for the listing to have begun, up to 500 rounds of 5 ms. Its answer is held for 1.5
      // seconds, so the note is posted after the read started and before it ends, and the answer
      // cannot show it.
      for (int i = 0; i < 500 && listing.calls().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      post("c", "sent during the read");
    }
    // The result is written on the other thread and may be read only after the join.
    refresh.join();
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(refreshed) << refreshed.error();
    EXPECT_EQ(stored_contents("c"), c.after);
    EXPECT_TRUE(db->unsynced_notes_for_card("c").value().empty());
    if (!c.line.empty()) {
      EXPECT_THAT(log, HasSubstr(c.line));
    }
  }
}

TEST(SaveNotePayload, NamesItsNoteByRowIdAndOlderPayloadsByContent) {
  EXPECT_EQ(actions::save_note_payload("c", "hi", 12, 3),
            R"({"card_id":"c","content":"hi","issue_number":12,"note_rowid":3})");
  EXPECT_EQ(actions::save_note_payload("c", "hi", std::nullopt, 3), R"({"card_id":"c","content":"hi","note_rowid":3})");
  // Shows a target as "row|content", with "-" for a part that is absent, and "none" when the
  // payload cannot be read.
  const auto target = [](const std::string& payload) {
    auto t = actions::read_save_note_target(payload);
    return t ? fmt::format("{}|{}", t->note_rowid ? std::to_string(*t->note_rowid) : "-", t->content.value_or("-"))
             : std::string("none");
  };
  EXPECT_EQ(target(R"({"card_id":"c","content":"hi","note_rowid":3})"), "3|hi");
  EXPECT_EQ(target(R"({"card_id":"c","content":"hi"})"), "-|hi");
  // This is 2^64 - 1, too large for a signed 64-bit row id. It is ignored instead of wrapping to
  // -1, and the content names the note. A row id given as text is ignored in the same way.
  EXPECT_EQ(target(R"({"content":"hi","note_rowid":18446744073709551615})"), "-|hi");
  EXPECT_EQ(target(R"({"content":"hi","note_rowid":"3"})"), "-|hi");
  EXPECT_EQ(target("not json"), "none");
}

}  // namespace
}  // namespace mw::test
