#include "app/handlers/note_handlers.h"

#include <gtest/gtest.h>
#include <QTest>

#include "app/client/offline_client.h"
#include "app/handlers/navigation_handlers.h"
#include "app/window/main_window.h"
#include "integrations/github/issue_bodies.h"
#include "platform/field_bounds.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_service_client.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

class NoteHandlers : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    connection.client = client;
    connection.use_store(repo);
    add_card("Ann");
    ASSERT_TRUE(repo->insert_note("Ann", Note{.note_date = "2026-11-02", .content = "packed", .author = "kim"}));
    test::show_board(*window, session, {test::board_card("Bo", "Bo"), test::board_card("Ann", "Ann")});
    ASSERT_EQ(window->get_cards().rows()[1].package_id, "Ann");
  }

  std::vector<std::string> notes_of(int index) const {
    std::vector<std::string> out;
    for (const CardNote& note : window->get_cards().rows()[index].notes)
      out.push_back(note.author + ":" + note.content);
    return out;
  }

  std::shared_ptr<test::FakeServiceClient> client = std::make_shared<test::FakeServiceClient>(nullptr);
};

TEST_F(NoteHandlers, OpeningThePopupShowsTheStoredNotesOnceTheFetchIsDone) {
  make_card_load_notes(session)(1, "");
  EXPECT_EQ(client->fetches, 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !notes_of(1).empty(); }, 5000));
  EXPECT_EQ(notes_of(1), (std::vector<std::string>{"kim:packed"}));
  EXPECT_TRUE(notes_of(0).empty());

  // No row at the index: no fetch.
  make_card_load_notes(session)(2, "");
  EXPECT_EQ(client->fetches, 1);
}

TEST_F(NoteHandlers, ARowThatWentAwayDuringTheFetchIsLeftAlone) {
  make_card_load_notes(session)(1, "");
  window->set_cards({window->get_cards().rows()[0]});
  QTest::qWait(100);
  ASSERT_EQ(window->get_cards().rows().size(), 1u);
  EXPECT_TRUE(notes_of(0).empty());
}

TEST_F(NoteHandlers, APostedNoteShowsAtOnceWithItsWhiteSpaceKept) {
  connection.client = std::make_shared<test::FakeServiceClient>(repo);
  make_card_post_note(session)(1, "  ", "");
  EXPECT_EQ(notes_of(1).size(), 2u);
  EXPECT_EQ(rows("SELECT content FROM notes WHERE card_id = 'Ann' AND content = '  '").size(), 1u);
  EXPECT_FALSE(window->get_toast_visible());
}

TEST_F(NoteHandlers, ANoteThatCouldNotBeStoredSaysSoAndStaysUp) {
  window->set_toast_has_undo(true);
  testing::internal::CaptureStderr();
  connection.client = std::make_shared<OfflineClient>();
  // Ann's stored note stays off the board: a new row would tell the editor
  // that its text was stored.
  make_card_post_note(session)(1, "hello", "");
  EXPECT_TRUE(notes_of(1).empty());
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  connection.worker.reset();
  make_card_post_note(session)(0, "hello", "");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "[post-note] save_note failed for Bo: offline: noop client\n");
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_EQ(window->get_toast_message(), "Note not saved: offline: noop client");
  EXPECT_FALSE(window->get_toast_has_undo());  // an earlier toast's undo must not apply to it
  QTest::qWait(50);
  EXPECT_TRUE(window->get_toast_visible());  // no hide timer of its own
}

// A note is posted as a comment the notes refresh reads within its bound:
// one whose comment would be past it is refused in the editor, which keeps
// the text, and nothing is stored or queued; one at the bound is stored.
TEST_F(NoteHandlers, ANotePastItsBoundIsRefusedAndNothingIsStored) {
  connection.client = std::make_shared<test::FakeServiceClient>(repo);
  const std::size_t quoting = github::format_note_comment("n").size() - 1;  // the marker, "> _" and "_"
  const std::string at_bound(bounds::kCommentBody.max_bytes - quoting, 'n');
  ASSERT_EQ(github::format_note_comment(at_bound).size(), bounds::kCommentBody.max_bytes);
  // Each line of a note is quoted, so a note of short lines is refused long
  // before its own text reaches the bound.
  std::string lines;
  while (lines.size() < 24 * 1024) lines += "a\n";
  for (const std::string& content : {std::string(64 * 1024 * 1024, 'n'), at_bound + "n", lines}) {
    window->set_toast_visible(false);
    testing::internal::CaptureStderr();
    make_card_post_note(session)(1, content, "");
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(window->get_toast_visible());
    EXPECT_EQ(window->get_toast_message(), "Note not saved: Note is too long (at most 65536 bytes)");
    EXPECT_TRUE(notes_of(1).empty());  // the editor keeps the text
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM notes"), (test::Rows{{"1"}}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM pending_edits"), (test::Rows{{"0"}}));

  window->set_toast_visible(false);
  make_card_post_note(session)(1, at_bound, "");
  EXPECT_FALSE(window->get_toast_visible());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM notes WHERE length(content) = " + std::to_string(at_bound.size())),
            (test::Rows{{"1"}}));
}

// Notes shown on a card are the board's, not only the window row's: the next
// redraw (a search keystroke) rebuilds the row with them.
TEST_F(NoteHandlers, NotesShownOnACardOutliveTheNextRedraw) {
  connection.client = std::make_shared<test::FakeServiceClient>(repo);
  const auto notes_of_ann = [&] {
    for (const CardData& row : window->get_cards().rows()) {
      if (row.package_id != "Ann") continue;
      std::vector<std::string> out;
      for (const CardNote& note : row.notes) out.push_back(note.content);
      return out;
    }
    return std::vector<std::string>{"no row"};
  };
  const struct {
    const char* name;
    std::function<void()> show_notes;
    std::vector<std::string> notes;
  } cases[] = {
      {"posted", [&] { make_card_post_note(session)(1, "hello", "Ann"); }, {"hello", "packed"}},
      {"fetched",
       [&] {
         make_card_load_notes(session)(1, "Ann");
         ASSERT_TRUE(QTest::qWaitFor([&] { return !notes_of_ann().empty(); }, 5000));
       },
       {"hello", "packed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::show_board(*window, session, {test::board_card("Bo", "Bo"), test::board_card("Ann", "Ann")});
    c.show_notes();
    EXPECT_EQ(notes_of_ann(), c.notes);
    make_search_changed(session)("an");
    EXPECT_EQ(notes_of_ann(), c.notes);
    make_search_changed(session)("");
  }
}

}  // namespace
}  // namespace mw
