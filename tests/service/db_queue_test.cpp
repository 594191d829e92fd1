// The pending-edit queue, its time stamps, the archive-state lookup and the
// clean-up of test units.

#include <gtest/gtest.h>

#include <algorithm>

#include "service/db/repository.h"
#include "service/db/timestamp.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::Rows;
using Queue = test::DbTest;

// Queuing deletes the queued row with the same entity id and edit type, then inserts the new one.
// The four calls therefore leave two rows: p2 takes the place of p1, and p4 the place of p3.
TEST_F(Queue, QueuingReplacesTheSameEntityAndEditType) {
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "UpdateCardBody", "p1"));
  exec("UPDATE pending_edits SET retry_count = 3, last_attempted_at = '5'");
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "UpdateCardBody", "p2"));
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "UpdateCardTitle", "p3"));
  // The entity type is not part of the match.
  ASSERT_TRUE(repo->enqueue_pending_edit("serial_instance", "C1", "UpdateCardTitle", "p4"));

  auto edits = repo->list_pending_edits().value();
  ASSERT_EQ(edits.size(), 2u);
  const auto body = std::ranges::find(edits, "UpdateCardBody", &PendingEdit::edit_type);
  ASSERT_NE(body, edits.end());
  // Ids come from SQLite's sequence table and are not reused, so the replacement gets 2 although
  // row 1 is gone. An update in place would have kept 1.
  EXPECT_EQ(body->id, 2);
  EXPECT_EQ(body->payload, "p2");
  EXPECT_EQ(body->retry_count, 0);
  EXPECT_EQ(body->last_attempted_at, std::nullopt);
  // Stamped now, in the queue's UTC form.
  const std::uint64_t now = unix_seconds_now();
  EXPECT_TRUE(body->created_at == format_utc_timestamp(now) || body->created_at == format_utc_timestamp(now - 1) ||
              body->created_at == format_utc_timestamp(now - 2))
      << body->created_at;
  EXPECT_EQ(rows("SELECT entity_type, payload FROM pending_edits WHERE edit_type = 'UpdateCardTitle'"),
            (Rows{{"serial_instance", "p4"}}));
}

// A queued row this program cannot read, among good ones: every reader of
// the queue leaves it out with its line and reads the rest, and an edit of
// its key, queued alone or in a batch, is queued beside it rather than
// deleting it unseen.
TEST_F(Queue, AnUnreadableEditIsLeftOutAndKept) {
  // SQLite column types are only preferences: 'many' cannot become an integer and stays TEXT, and
  // a blob literal stays a BLOB in a TEXT column, so a strict read of the row fails. The index in
  // the expected line counts from 0 in table order, which makes payload 4 and retry_count 6.
  const struct {
    const char* arrange;
    const char* line;
  } cases[] = {
      {"UPDATE pending_edits SET retry_count = 'many' WHERE id = 2",
       "[db] Leaving out the unreadable pending edit 2: invalid column type TEXT at index 6, name retry_count"},
      {"UPDATE pending_edits SET payload = x'7b7d' WHERE id = 2",
       "[db] Leaving out the unreadable pending edit 2: invalid column type BLOB at index 4, name payload"},
  };
  for (const auto& c : cases) {
    // Clearing the sequence row as well makes ids start at 1 again, so bob is row 2 in both cases
    // and the expected log lines can name it.
    exec("DELETE FROM pending_edits; DELETE FROM sqlite_sequence WHERE name = 'pending_edits'");
    for (const char* id : {"alice", "bob", "carol"})
      ASSERT_TRUE(repo->enqueue_pending_edit("recipient", id, "UpdateRecipientField", R"({"field":"Vision Rx - OD"})"));
    exec(c.arrange);

    ::testing::internal::CaptureStderr();
    auto edits = repo->list_pending_edits();
    ASSERT_TRUE(repo->enqueue_pending_edit("recipient", "bob", "UpdateRecipientField", "{}"));
    // The ids behind the last check: the first three edits take 1 to 3, the single call for bob
    // adds 4 beside the unreadable 2, and this batch replaces 4 with 5 and carol's 3 with 6.
    const auto batch = repo->enqueue_pending_edits(std::vector<NewPendingEdit>{
        {"recipient", "bob", "UpdateRecipientField", "{}"}, {"recipient", "carol", "UpdateRecipientField", "{}"}});
    const std::string log = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(edits) << c.arrange;
    std::vector<std::string> ids;
    for (const PendingEdit& edit : *edits) ids.push_back(edit.entity_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"alice", "carol"})) << c.arrange;
    EXPECT_TRUE(log.starts_with(std::string(c.line) + "\n")) << log;
    EXPECT_TRUE(batch[0] && batch[1]) << c.arrange;
    // The bad row is still there, beside the one newest edit of its key.
    EXPECT_EQ(rows("SELECT id FROM pending_edits WHERE entity_id = 'bob' ORDER BY id"), (Rows{{"2"}, {"5"}}))
        << c.arrange;
  }
}

// A revision row whose key cannot be read names no row a pass asks about:
// the others still say what was saved.
TEST_F(Queue, AnUnreadableRevisionKeyLeavesTheOthersGuarded) {
  ASSERT_TRUE(repo->bump_revision({RevisionKey::Kind::RecipientField, "alice", "Vision Rx - OD"}));
  ASSERT_TRUE(repo->bump_revision({RevisionKey::Kind::RecipientField, "bob", "Vision Rx - OD"}));
  // The cast stores the same characters as a BLOB, which the TEXT column does not convert back, so
  // the key no longer reads as text.
  exec("UPDATE recipient_field_revisions SET recipient_id = CAST('alice' AS BLOB) WHERE recipient_id = 'alice'");
  ::testing::internal::CaptureStderr();
  auto saved = repo->saved_after(RevisionKey::Kind::RecipientField, 0);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->size(), 1u);
  EXPECT_EQ((*saved)[0].id, "bob");
  EXPECT_TRUE(log.starts_with("[db] Leaving out the unreadable revision alice: invalid column type BLOB")) << log;
}

TEST_F(Queue, EverySaveNoteStaysQueued) {
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "SaveNote", R"({"content":"first"})"));
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "SaveNote", R"({"content":"second"})"));
  EXPECT_EQ(rows("SELECT payload FROM pending_edits ORDER BY id"),
            (Rows{{R"({"content":"first"})"}, {R"({"content":"second"})"}}));
}

TEST_F(Queue, FailedInsertKeepsTheReplacedEdit) {
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "C1", "UpdateCardBody", "old"));
  // A constraint the insert trips on, after the delete ran.
  exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON pending_edits WHEN NEW.payload = 'new' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  // RAISE(ABORT) undoes only the insert statement itself. The old edit comes back only if the
  // delete and the insert share a transaction that is rolled back when the insert fails.
  EXPECT_FALSE(repo->enqueue_pending_edit("card", "C1", "UpdateCardBody", "new"));
  EXPECT_EQ(rows("SELECT payload FROM pending_edits"), (Rows{{"old"}}));
  // The connection is usable again: no transaction was left open.
  EXPECT_TRUE(repo->enqueue_pending_edit("card", "C2", "UpdateCardBody", "other"));
}

// Queuing a batch at once leaves the queue that queuing its edits one by one
// leaves: the same rows, ids, order and results, a failed edit included.
TEST_F(Queue, QueuingABatchMatchesQueuingOneByOne) {
  const std::vector<NewPendingEdit> earlier = {
      {"card", "C1", "UpdateCardBody", "old body"},
      {"serial_instance", "S1", "UpdateUnitState", "old state"},
      {"card", "C1", "SaveNote", "note 1"},
      {"card", "C2", "UpdateCardTitle", "kept"},
      {"card", "C3", "UpdateCardBody", "survives its refused successor"},
  };
  // In order, the batch replaces an earlier edit, adds a note, replaces across entity types, meets
  // the trigger, and later replaces an edit it queued itself. The two equal notes must both stay,
  // since notes are not merged even when their text matches.
  const std::vector<NewPendingEdit> batch = {
      {"serial_instance", "S1", "UpdateUnitState", "replaces a queued edit"},
      {"card", "C1", "SaveNote", "note 2"},
      {"serial_instance", "C1", "UpdateCardBody", "the entity type plays no part"},
      {"card", "C3", "UpdateCardBody", "refused"},
      {"serial_instance", "S2", "UpdateUnitState", "replaced within the batch"},
      {"card", "C1", "SaveNote", "note 2"},
      {"serial_instance", "S2", "UpdateUnitState", "replaces the batch's own"},
  };
  // Builds the same starting queue in a file of its own, queues the batch one way or the other,
  // and returns the result of each edit with the final rows, so the two runs differ in nothing but
  // the flag.
  const auto queue_after = [&](const std::filesystem::path& file, bool at_once) {
    auto repository = SqliteRepository::open(file).value();
    for (const NewPendingEdit& e : earlier) {
      EXPECT_TRUE(repository->enqueue_pending_edit(e.entity_type, e.entity_id, e.edit_type, e.payload));
    }
    // Runs once the earlier edits are queued: they get a failure history that survivors must keep
    // and replacements must lose.
    test::raw_exec(file,
                   "UPDATE pending_edits SET retry_count = 3, last_attempted_at = '5';"
                   "CREATE TRIGGER refuse BEFORE INSERT ON pending_edits WHEN NEW.payload = 'refused' "
                   "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<bool> results;
    if (at_once) {
      for (const DbResult<void>& r : repository->enqueue_pending_edits(batch)) results.push_back(r.has_value());
    } else {
      for (const NewPendingEdit& e : batch) {
        results.push_back(
            repository->enqueue_pending_edit(e.entity_type, e.entity_id, e.edit_type, e.payload).has_value());
      }
    }
    // Equal stamps: the two runs may straddle a second.
    test::raw_exec(file, "UPDATE pending_edits SET created_at = '-'");
    return std::pair(results, repository->list_pending_edits().value());
  };
  const auto one_by_one = queue_after(env.root() / "one-by-one.db", false);
  const auto at_once = queue_after(env.root() / "at-once.db", true);
  EXPECT_EQ(at_once.first, one_by_one.first);
  // Spelled out besides the comparison, because two equally wrong runs would also match. The
  // refused fourth edit must not undo the ones before it or stop the ones after it.
  EXPECT_EQ(at_once.first, (std::vector<bool>{true, true, true, false, true, true, true}));
  EXPECT_EQ(at_once.second, one_by_one.second);
  // Five earlier rows plus six accepted edits make eleven; three are replaced (S1's state, C1's
  // body and the batch's own S2), which leaves eight.
  EXPECT_EQ(at_once.second.size(), 8u);
  EXPECT_TRUE(repo->enqueue_pending_edits({}).empty());
}

// An edit counts as live while its retry_count is below 15. Here a has 0, b has 14 and c has 15,
// so the counts see two edits while the full list still shows three.
TEST_F(Queue, LiveCountStopsAtFifteenFailures) {
  for (const char* id : {"a", "b", "c"}) ASSERT_TRUE(repo->enqueue_pending_edit("card", id, "UpdateCardBody", "p"));
  exec(
      "UPDATE pending_edits SET retry_count = 14 WHERE entity_id = 'b';"
      "UPDATE pending_edits SET retry_count = 15 WHERE entity_id = 'c';");
  EXPECT_EQ(repo->list_pending_edits().value().size(), 3u);
  EXPECT_EQ(repo->count_pending_edits().value(), 2);
  EXPECT_TRUE(repo->count_pending_edits_for("card", "b").value());
  EXPECT_FALSE(repo->count_pending_edits_for("card", "c").value());
  // Unlike replacing, asking by entity matches the entity type too, so b as a serial_instance has
  // nothing queued.
  EXPECT_FALSE(repo->count_pending_edits_for("serial_instance", "b").value());
  // The same answers for every entity at once.
  EXPECT_EQ(repo->entities_with_pending_edits("card").value(), (std::unordered_set<std::string>{"a", "b"}));
  EXPECT_TRUE(repo->entities_with_pending_edits("serial_instance").value().empty());

  // Queuing the pair again revives it.
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "c", "UpdateCardBody", "again"));
  EXPECT_EQ(repo->count_pending_edits().value(), 3);
}

TEST_F(Queue, FailureAndDeleteById) {
  ASSERT_TRUE(repo->enqueue_pending_edit("serial_instance", "S1", "UpdateUnitState", "p"));
  const std::int64_t id = repo->list_pending_edits().value()[0].id;
  ASSERT_TRUE(repo->record_pending_edit_failure(id, "1700000000"));
  ASSERT_TRUE(repo->record_pending_edit_failure(id, "1700000060"));
  // An id that is not in the queue is no error, here and in the delete below, and it must leave
  // the other row alone.
  ASSERT_TRUE(repo->record_pending_edit_failure(999, "1"));
  auto edit = repo->list_pending_edits().value()[0];
  EXPECT_EQ(edit.retry_count, 2);
  EXPECT_EQ(edit.last_attempted_at, "1700000060");
  ASSERT_TRUE(repo->delete_pending_edit(999));
  ASSERT_TRUE(repo->delete_pending_edit(id));
  EXPECT_TRUE(repo->list_pending_edits().value().empty());
}

TEST(UtcTimestamp, Examples) {
  // The cases sit on edges: the last second of a day, the leap day of 2000 (a century year
  // divisible by 400), and the step from 9999 to 10000, where the year grows to five digits
  // instead of wrapping.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1700000000, "2023-11-14T22:13:20Z"},
      {4102444800, "2100-01-01T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(format_utc_timestamp(seconds), text) << seconds;
  EXPECT_EQ(civil_from_days(0), (CivilDate{1970, 1, 1}));
  // Day 0 is 1 January 1970. January has 31 days and February 28 in that year, so day 59 is 1
  // March.
  EXPECT_EQ(civil_from_days(59), (CivilDate{1970, 3, 1}));
  // A clock before 1970 stamps the epoch.
  EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point{} - std::chrono::hours(1)), 0u);
}

TEST_F(Queue, ArchiveStateReadsTheTableAsStored) {
  add_card("c1");
  add_card("c2");
  EXPECT_EQ(repo->get_archive_state("c1").value(), std::nullopt);
  // SQLite integers hold 64 bits, so 3000000000 is stored although it is above 2147483647, the
  // largest signed 32-bit value. The lookup for c2 reports an error rather than a wrapped number.
  exec("INSERT INTO archive_records (card_id, archive_state) VALUES ('c1', 2), ('c2', 3000000000)");
  EXPECT_EQ(repo->get_archive_state("c1").value(), 2);
  EXPECT_FALSE(repo->get_archive_state("c2"));
}

TEST_F(Queue, DeleteTestSerialOnlyTouchesPrefixedUnits) {
  add_product("p1", "P");
  add_product("p2", "Q");
  for (const char* serial : {"SNAGROVE-TEST-1", "snagrove-test-2", "xSNAGROVE-TEST-3"}) {
    for (const char* product : {"p1", "p2"}) {
      ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = serial, .product_id = product, .state = "Available"}));
    }
  }
  const std::string refusal = "Only serial_ids starting with 'SNAGROVE-TEST-' can be deleted";
  EXPECT_EQ(repo->delete_test_serial("snagrove-test-2").error(), refusal);
  EXPECT_EQ(repo->delete_test_serial("xSNAGROVE-TEST-3").error(), refusal);
  // The key of a unit is serial and product together, so one serial can exist under several
  // products. Deleting takes them all, hence 2, and four of the six units remain.
  EXPECT_EQ(repo->delete_test_serial("SNAGROVE-TEST-1").value(), 2);
  EXPECT_EQ(repo->delete_test_serial("SNAGROVE-TEST-9").value(), 0);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM serial_instances"), (Rows{{"4"}}));
}

}  // namespace
}  // namespace mw
