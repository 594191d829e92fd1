/*
 * Checks how synced card snapshots become view models and how queued edits are counted, first with
 * a null repository, then with a real one, then with a broken table.
 */
#include "app/sync_view_models.h"

#include <gtest/gtest.h>

#include "service/db/repository.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

constexpr std::chrono::sys_seconds kNow{std::chrono::seconds{1'709'640'000}};

class SyncViewModels : public test::DbTest {
 protected:
  // Null until a test points it at the fixture's `repo`, so the first test passes no repository.
  SqliteRepository* shared = nullptr;
};

TEST_F(SyncViewModels, WithoutARepositoryThereIsNoCountAndCardsAreOnlyProjected) {
  EXPECT_EQ(read_pending_count(shared), std::nullopt);
  const auto cards = synced_card_view_models({CardSnapshot{.card_id = "Anna", .recipient_name = "Anna"}}, "store",
                                             shared, kNow);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].package_id, "Anna");
  EXPECT_FALSE(cards[0].github_issue_url.has_value());
  EXPECT_TRUE(synced_card_view_models({}, "store", shared, kNow).empty());
}

TEST_F(SyncViewModels, WithARepositoryCountsEditsAndCompletesLinksAndNotes) {
  shared = repo.get();
  EXPECT_EQ(read_pending_count(shared), 0);
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "Anna", "note", "{}"));
  EXPECT_EQ(read_pending_count(shared), 1);

  add_card("Anna");
  // The snapshot passed below holds neither an issue number nor notes, so both can come only from
  // the stored card, which must exist first.
  ASSERT_TRUE(repo->set_card_issue_number("Anna", 42));
  ASSERT_TRUE(repo->insert_note("Anna", Note{.note_date = "2024-03-04", .content = "first"}));
  const auto cards = synced_card_view_models({CardSnapshot{.card_id = "Anna", .recipient_name = "Anna"}}, "store",
                                             shared, kNow);
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].github_issue_url, "https://github.com/Harbrook/lumet-dispatch/issues/42");
  ASSERT_EQ(cards[0].notes.size(), 1u);
}

TEST_F(SyncViewModels, AFailedCountReadGivesZero) {
  shared = repo.get();
  // Without its table the count query fails, and that gives 0, not the nullopt of a missing
  // repository.
  exec("DROP TABLE pending_edits");
  EXPECT_EQ(read_pending_count(shared), 0);
}

}  // namespace
}  // namespace mw
