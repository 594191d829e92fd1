// Cards, their product names and notes: the whole-card upsert, the readers'
// strict column rules, and the merge of a card's notes from its issue.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "service/db/repository.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::Rows;

class Cards : public test::DbTest {
 protected:
  // (note_date, content, author, synced_at) of a card's notes by id.
  Rows notes(const std::string& card_id = "c1") {
    return rows("SELECT note_date, content, author, synced_at FROM notes WHERE card_id = '" + card_id +
                "' ORDER BY id");
  }
};

TEST_F(Cards, WholeCardRoundTripsThroughLoadAndGet) {
  add_recipient("r1");
  const Card card{
      .card_id = "c1",
      .recipient_id = "r1",
      .recipient_name = "Ada",
      .shopify_order_id = "1001",
      .shopify_order_name = "#1001",
      .shopify_customer_id = "77",
      .email = "ada@example.com",
      .shipment_status = "In Transit",
      .shipment_status_date = "2025-01-02",
      .partial_data = true,
      .is_unassigned = false,
      .unassigned_customer_name = std::nullopt,
      .last_updated_at = 1700000000,
      .product_names = {"B", "A"},
      .product_refs_json = R"([{"product_id":"p1"}])",
      .notes = {{"2025-01-02", "second", std::nullopt}, {"2025-01-01", "first", std::nullopt}},
  };
  ASSERT_TRUE(repo->upsert_card(card));
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c0"}));

  auto loaded = repo->load_cards();
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->size(), 2u);
  EXPECT_EQ((*loaded)[0], (Card{.card_id = "c0"}));
  // Notes come back newest row first: the record's list order is insert order.
  Card expected = card;
  std::swap(expected.notes[0], expected.notes[1]);
  EXPECT_EQ((*loaded)[1], expected);
  EXPECT_EQ(repo->get_card("c1").value(), expected);
  EXPECT_EQ(repo->get_card("nope").value(), std::nullopt);
  EXPECT_EQ(rows("SELECT position, name FROM card_product_names ORDER BY position"), (Rows{{"0", "B"}, {"1", "A"}}));

  // Storing the card back unchanged keeps every note as it was.
  ASSERT_TRUE(repo->mark_note_synced(1, "2025-01-03"));
  const Rows before = notes();
  ASSERT_TRUE(repo->upsert_card(*repo->get_card("c1").value()));
  EXPECT_EQ(notes(), before);
  EXPECT_EQ(repo->get_card("c1").value(), expected);

  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c1"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM card_product_names"), (Rows{{"0"}}));
}

TEST_F(Cards, UpsertNeverTouchesTheIssueNumber) {
  add_card("c1");
  ASSERT_TRUE(repo->set_card_issue_number("c1", 42));
  add_card("c1");
  EXPECT_EQ(repo->read_card_issue_number("c1").value(), 42);
  add_card("c2");
  EXPECT_EQ(repo->read_card_issue_number("c2").value(), std::nullopt);
  EXPECT_EQ(repo->read_card_issue_number("missing").value(), std::nullopt);

  ASSERT_TRUE(repo->set_card_shipment_status("c1", "Delivered"));
  EXPECT_EQ(repo->get_card("c1").value()->shipment_status, "Delivered");
}

TEST_F(Cards, FirstCardOfARecipientIsItsLowestIdWithItsLists) {
  add_recipient("r1");
  add_recipient("r2");
  for (const char* id : {"c3", "c2", "c9"}) {
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = id,
                                       .recipient_id = std::string(id) == "c9" ? "r2" : "r1",
                                       .recipient_name = id,
                                       .product_names = {std::string("P-") + id}}));
  }
  const std::optional<Card> first = repo->first_card_of_recipient("r1").value();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, repo->get_card("c2").value());
  EXPECT_EQ(first->product_names, std::vector<std::string>{"P-c2"});
  EXPECT_EQ(repo->first_card_of_recipient("r2").value()->card_id, "c9");
  EXPECT_EQ(repo->first_card_of_recipient("nobody").value(), std::nullopt);
}

TEST_F(Cards, UpsertMatchesNotesByDateAndContent) {
  add_card("c1", {{"d1", "same", std::nullopt}, {"d1", "moved", std::nullopt}});
  exec("UPDATE notes SET author = 'alice', synced_at = 'd2'");

  // A note whose date changed is replaced by a new row without author and
  // unposted; an unchanged note keeps its author and synced_at.
  add_card("c1", {{"d1", "same", std::nullopt}, {"d9", "moved", std::nullopt}});
  EXPECT_EQ(notes(), (Rows{{"d1", "same", "alice", "d2"}, {"d9", "moved", "NULL", "NULL"}}));

  // Two equal notes not stored yet are both inserted.
  add_card("c2", {{"d1", "x", std::nullopt}, {"d1", "x", std::nullopt}});
  EXPECT_EQ(notes("c2").size(), 2u);
}

TEST_F(Cards, NoteStoredBetweenReadAndUpsertSurvives) {
  add_card("c1", {{"d1", "old", std::nullopt}});
  Card card = *repo->get_card("c1").value();
  ASSERT_TRUE(repo->insert_note("c1", Note{"d2", "written meanwhile", "bob"}));
  card.shipment_status = "Packing";
  ASSERT_TRUE(repo->upsert_card(card));
  EXPECT_EQ(notes(), (Rows{{"d1", "old", "NULL", "NULL"}, {"d2", "written meanwhile", "bob", "NULL"}}));
}

TEST_F(Cards, LoadSkipsRowsOfUnknownCardsAndGivesEmptyLists) {
  EXPECT_EQ(repo->load_cards().value(), std::vector<Card>{});
  add_card("b");
  add_card("d");
  // Rows of cards that do not exist, sorting before, between and after.
  exec(
      "INSERT INTO card_product_names (card_id, position, name) VALUES ('a', 0, 'x'), ('c', 0, 'y'), "
      "('d', 0, 'mine'), ('e', 0, 'z');"
      "INSERT INTO notes (card_id, note_date, content) VALUES ('a', 'd', 'x'), ('c', 'd', 'y'), ('z', 'd', 'z');");
  auto cards = repo->load_cards().value();
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_TRUE(cards[0].product_names.empty());
  EXPECT_TRUE(cards[0].notes.empty());
  EXPECT_EQ(cards[1].product_names, std::vector<std::string>{"mine"});
  EXPECT_TRUE(cards[1].notes.empty());
}

// The walk's sorts of the list tables spill past a memory bound and the
// connection's settings come back after it: several MiB of notes, walked on
// their own and inside a transaction that writes after the walk.
TEST_F(Cards, WalkOfManyNotesGivesEachCardItsRowsInOrder) {
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499) "
      "INSERT INTO cards (card_id) SELECT printf('c%04d', 1499 - i) FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
      "INSERT INTO notes (card_id, note_date, content) "
      "SELECT printf('c%04d', (i * 7) % 1500), printf('%05d', i), printf('%05d', i) || hex(zeroblob(400)) FROM n;"
      "INSERT INTO card_product_names (card_id, position, name) "
      "SELECT card_id, 1, 'second' FROM cards UNION ALL SELECT card_id, 0, 'first' FROM cards;");
  for (const bool in_transaction : {false, true}) {
    SCOPED_TRACE(in_transaction ? "inside a transaction" : "alone");
    std::size_t walked = 0, note_count = 0;
    std::string last_id;
    const auto walk = [&] {
      walked = note_count = 0;
      last_id.clear();
      auto read = repo->for_each_card([&](Card& card, Recipient*) {
        EXPECT_LT(last_id, card.card_id);
        last_id = card.card_id;
        ++walked;
        EXPECT_EQ(card.product_names, (std::vector<std::string>{"first", "second"})) << card.card_id;
        ASSERT_EQ(card.notes.size(), 4u) << card.card_id;
        for (std::size_t i = 1; i < card.notes.size(); ++i)
          EXPECT_GT(card.notes[i - 1].note_date, card.notes[i].note_date) << card.card_id;  // newest first
        note_count += card.notes.size();
      });
      EXPECT_TRUE(read.has_value());
    };
    if (in_transaction) {
      ASSERT_TRUE(repo->in_one_transaction([&] {
        walk();
        EXPECT_TRUE(repo->upsert_card(Card{.card_id = "c0000", .notes = {Note{.note_date = "d", .content = "x"}}}));
      }));
    } else {
      walk();
    }
    EXPECT_EQ(walked, 1500u);
    EXPECT_EQ(note_count, 6000u);
  }
  // The transaction's write after its walk was stored.
  EXPECT_EQ(notes("c0000").back(), (std::vector<std::string>{"d", "x", "NULL", "NULL"}));
}

// The newest cards, newest first with undated ones last, and every other
// card of their names, each with its own lists and recipient, in card order.
TEST_F(Cards, NewestCardsComeWithTheOtherCardsOfTheirNames) {
  exec(
      "INSERT INTO recipients (recipient_id, purpose) VALUES ('b', 'Study');"
      "INSERT INTO cards (card_id, recipient_name, last_updated_at) VALUES "
      "('a', 'Ann', 30), ('b', 'Bo', 50), ('c', 'Cy', NULL), ('d', 'Ann', 10), ('e', NULL, 40), ('f', '', 20),"
      "('g', 'Gus', 5);"
      "INSERT INTO card_product_names (card_id, position, name) VALUES ('b', 1, 'second'), ('b', 0, 'first'),"
      "('c', 0, 'other');"
      "INSERT INTO notes (card_id, note_date, content) VALUES ('d', '1', 'old'), ('d', '2', 'new'), ('g', '1', 'x');");
  std::vector<std::string> ids;
  auto newest = repo->for_each_newest_card(3, [&](Card& card, Recipient* recipient) {
    ids.push_back(card.card_id);
    if (card.card_id == "b") {
      EXPECT_EQ(card.product_names, (std::vector<std::string>{"first", "second"}));
      ASSERT_TRUE(recipient);
      EXPECT_EQ(recipient->purpose, "Study");
    } else {
      EXPECT_TRUE(card.product_names.empty()) << card.card_id;
      EXPECT_FALSE(recipient) << card.card_id;
    }
    if (card.card_id == "d") {
      ASSERT_EQ(card.notes.size(), 2u);
      EXPECT_EQ(card.notes[0].content, "new");
    } else {
      EXPECT_TRUE(card.notes.empty()) << card.card_id;
    }
  });
  ASSERT_TRUE(newest);
  // b, e and a are newest; d is Ann's too, f shares e's empty name.
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "d", "e", "f"}));
  EXPECT_EQ(newest->visited, 5u);
  EXPECT_EQ(newest->last_card_id, "a");
  EXPECT_EQ(newest->last_updated_at, 30);
  EXPECT_FALSE(newest->all);

  // Past the dated cards the last is an undated one; all seven are all there are.
  newest = repo->for_each_newest_card(7, [](Card&, Recipient*) {});
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->last_card_id, "c");
  EXPECT_EQ(newest->last_updated_at, std::nullopt);
  EXPECT_TRUE(newest->all);
}

// One stored row this program cannot read, among good ones: a card row, a
// product name, a note or a recipient row of card "c1" between cards "a" and
// "z". The bad row alone is left out, with one line naming its key, in every
// bulk read; the one-card reads fail for a card row they cannot read.
TEST_F(Cards, AnUnreadableRowCostsOnlyItself) {
  const std::string refs = [] {
    std::string out = "[";
    for (int i = 0; i < 200'000; ++i)
      out += fmt::format("{}{{\"product_id\":\"p{}\",\"serial_id\":null,\"product_name\":null}}", i ? "," : "", i);
    return out + "]";
  }();
  const struct {
    std::string arrange;  // run on the three stored cards
    bool card_shows;      // c1 still shows, without the bad row's part
    std::string line;     // the one log line of each bulk read
  } cases[] = {
      {"UPDATE cards SET last_updated_at = 'soon' WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid column type TEXT at index 12, name last_updated_at"},
      {"UPDATE cards SET last_updated_at = 1e308 WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid column type REAL at index 12, name last_updated_at"},
      {"UPDATE cards SET recipient_name = x'4164' WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid column type BLOB at index 5, name recipient_name"},
      {"UPDATE cards SET card_id = CAST('c1' AS BLOB) WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid column type BLOB at index 0, name card_id"},
      {"UPDATE cards SET github_issue_number = 'seven' WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid column type TEXT at index 14, name github_issue_number"},
      {"UPDATE cards SET partial_data = 3000000000 WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: integer 3000000000 out of range at index 9"},
      {"UPDATE cards SET email = CAST(x'c328' AS TEXT) WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: invalid UTF-8 in TEXT at index 6"},
      {"UPDATE cards SET product_refs_json = '" + refs + "' WHERE card_id = 'c1'", false,
       "[db] Leaving out the unreadable card c1: TEXT of more than 65536 bytes at index 13, name product_refs_json"},
      {"UPDATE card_product_names SET name = x'00' WHERE card_id = 'c1' AND name = 'bad'", true,
       "[db] Leaving out the unreadable product name 4 of card c1: invalid column type BLOB at index 1, name name"},
      {"UPDATE notes SET content = x'6261' WHERE card_id = 'c1' AND content = 'bad'", true,
       "[db] Leaving out the unreadable note 4 of card c1: invalid column type BLOB at index 2, name content"},
      // Past their bounds, which this program never writes: measured before
      // they are copied, so a 64 MiB name costs no board its memory.
      {"UPDATE card_product_names SET name = replace(hex(zeroblob(4097)), '00', 'x') WHERE card_id = 'c1' AND "
       "name = 'bad'",
       true,
       "[db] Leaving out the unreadable product name 4 of card c1: TEXT of more than 4096 bytes at index 1, name name"},
      {"UPDATE notes SET content = replace(hex(zeroblob(65537)), '00', 'x') WHERE card_id = 'c1' AND content = 'bad'",
       true,
       "[db] Leaving out the unreadable note 4 of card c1: TEXT of more than 65536 bytes at index 2, name content"},
  };
  for (const auto& c : cases) {
    test::TempEnv case_env;
    auto store = SqliteRepository::open(case_env.root() / "m.db").value();
    const auto file = case_env.root() / "m.db";
    for (const char* id : {"a", "c1", "z"}) {
      ASSERT_TRUE(store->upsert_card(
          Card{.card_id = id,
               .recipient_name = std::string("name ") + id,
               .product_names = {"good", "bad"},
               .notes = {{"2026-01-01", "good", std::nullopt}, {"2026-01-02", "bad", std::nullopt}}}));
    }
    test::raw_exec(file, c.arrange);
    const std::vector<std::string> shown =
        c.card_shows ? std::vector<std::string>{"a", "c1", "z"} : std::vector<std::string>{"a", "z"};

    ::testing::internal::CaptureStderr();
    auto loaded = store->load_cards();
    std::vector<std::string> walked, newest;
    auto walk = store->for_each_card([&](Card& card, Recipient*) {
      walked.push_back(card.card_id);
      if (card.card_id == "c1") {
        EXPECT_EQ(card.product_names.size() + card.notes.size(), 3u) << c.arrange;
      } else {
        EXPECT_EQ(card.product_names, (std::vector<std::string>{"good", "bad"})) << c.arrange;
        EXPECT_EQ(card.notes.size(), 2u) << c.arrange;
      }
    });
    auto top = store->for_each_newest_card(10, [&](Card& card, Recipient*) { newest.push_back(card.card_id); });
    const std::string log = ::testing::internal::GetCapturedStderr();

    ASSERT_TRUE(loaded) << c.arrange;
    std::vector<std::string> ids;
    for (const Card& card : *loaded) ids.push_back(card.card_id);
    EXPECT_EQ(ids, shown) << c.arrange;
    ASSERT_TRUE(walk) << c.arrange;
    EXPECT_EQ(walked, shown) << c.arrange;
    ASSERT_TRUE(top) << c.arrange;
    EXPECT_EQ(newest, shown) << c.arrange;
    // One line per bulk read, naming the row's key, never its value (the
    // newest-first read may find the card's row bad in its own columns).
    EXPECT_TRUE(log.starts_with(c.line + "\n" + c.line + "\n")) << log;
    std::size_t lines = 0;
    for (std::size_t at = log.find("[db] Leaving out the unreadable "); at != std::string::npos;
         at = log.find("[db] Leaving out the unreadable ", at + 1))
      ++lines;
    EXPECT_EQ(lines, 3u) << log;
    EXPECT_EQ(std::ranges::count(log, '\n'), 3) << log;
    EXPECT_LT(log.size(), 1000u);
    if (!c.card_shows && c.arrange.find("card_id =") == std::string::npos) {
      EXPECT_FALSE(store->get_card("c1")) << c.arrange;
      // A write built without the unreadable row does not replace it.
      auto written = store->upsert_cards(std::vector<Card>{Card{.card_id = "c1"}, Card{.card_id = "z"}});
      EXPECT_FALSE(written[0]) << c.arrange;
      EXPECT_TRUE(written[1]) << c.arrange;
    }
  }
}

// One product-name or note row this program cannot read, beside good rows
// of two cards: a load leaves it out; a write of both cards, by the sync's
// batch or one at a time, writes both and leaves the row as it is, since no
// card record was built with it.
TEST_F(Cards, AnUnreadableListRowBlocksNoWriteAndIsNeverWrittenOver) {
  const struct {
    std::string arrange;
    std::string bad_row;  // the row, found by its type
    std::string line;
  } cases[] = {
      {"INSERT INTO card_product_names (card_id, position, name) VALUES (CAST('alice-kit' AS BLOB), 0, 'orphan')",
       "SELECT name FROM card_product_names WHERE typeof(card_id) = 'blob'",
       "[db] Leaving out the unreadable product name 5 / alice-kit: invalid column type BLOB at index 0, name card_id"},
      {"UPDATE card_product_names SET name = x'626164' WHERE card_id = 'alice-kit' AND name = 'bad'",
       "SELECT card_id, position FROM card_product_names WHERE typeof(name) = 'blob'",
       "[db] Leaving out the unreadable product name 2 / alice-kit: invalid column type BLOB at index 1, name name"},
      {"UPDATE notes SET content = x'626164' WHERE card_id = 'alice-kit' AND content = 'bad'",
       "SELECT card_id, note_date FROM notes WHERE typeof(content) = 'blob'",
       "[db] Leaving out the unreadable note 2 / alice-kit: invalid column type BLOB at index 3, name content"},
      {"UPDATE notes SET content = replace(hex(zeroblob(65537)), '00', 'x') WHERE card_id = 'alice-kit' AND "
       "content = 'bad'",
       "SELECT card_id, note_date FROM notes WHERE length(content) > 65536",
       "[db] Leaving out the unreadable note 2 / alice-kit: TEXT of more than 65536 bytes at index 3, name content"},
  };
  for (const auto& c : cases) {
    test::TempEnv case_env;
    const auto file = case_env.root() / "m.db";
    auto store = SqliteRepository::open(file).value();
    for (const char* id : {"alice-kit", "bob-kit"}) {
      ASSERT_TRUE(store->upsert_card(
          Card{.card_id = id,
               .product_names = {"good", "bad"},
               .notes = {{"2026-01-01", "good", std::nullopt}, {"2026-01-02", "bad", std::nullopt}}}));
    }
    test::raw_exec(file, c.arrange);
    const Rows bad = test::raw_rows(file, c.bad_row);
    ASSERT_EQ(bad.size(), 1u) << c.arrange;

    ::testing::internal::CaptureStderr();
    auto loaded = store->load_cards();
    ASSERT_TRUE(loaded) << c.arrange;
    ASSERT_EQ(loaded->size(), 2u) << c.arrange;
    std::vector<Card> cards = *loaded;
    for (Card& card : cards) {
      card.shipment_status = "Delivered";
      card.product_names = {"kit"};
    }
    const auto written = store->upsert_cards(cards);
    ASSERT_EQ(written.size(), 2u);
    for (const auto& result : written) EXPECT_TRUE(result) << c.arrange << ": " << result.error().message;
    auto alone = store->get_card("alice-kit");
    ASSERT_TRUE(alone && *alone) << c.arrange;
    EXPECT_TRUE(store->upsert_card(**alone)) << c.arrange;
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(log.contains(c.line + "\n")) << log;
    EXPECT_EQ(test::raw_rows(file, c.bad_row), bad) << c.arrange;
    const std::vector<Card> after = store->load_cards().value();
    ASSERT_EQ(after.size(), 2u) << c.arrange;
    for (const Card& card : after) {
      EXPECT_EQ(card.shipment_status, std::optional<std::string>("Delivered")) << c.arrange;
      EXPECT_EQ(card.product_names, (std::vector<std::string>{"kit"})) << c.arrange;
    }
  }
}

// A recipient row that cannot be read leaves its card without its fields.
TEST_F(Cards, AnUnreadableRecipientLeavesItsCardWithoutItsFields) {
  add_recipient("a");
  add_recipient("z");
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "a", .recipient_id = "a"}));
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "z", .recipient_id = "z"}));
  exec("UPDATE recipients SET purpose = x'00' WHERE recipient_id = 'a'");
  std::vector<std::pair<std::string, bool>> walked;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(repo->for_each_card([&](Card& card, Recipient* r) { walked.emplace_back(card.card_id, r != nullptr); }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[db] Leaving out the unreadable recipient a: invalid column type BLOB at index 19, name purpose\n");
  EXPECT_EQ(walked, (std::vector<std::pair<std::string, bool>>{{"a", false}, {"z", true}}));
}

// A statement that fails fails the read: never an empty answer.
TEST_F(Cards, AReadThatFailsAsAWholeIsAnError) {
  add_card("a");
  for (const char* table : {"card_product_names", "notes", "recipients"}) {
    test::TempEnv case_env;
    auto store = SqliteRepository::open(case_env.root() / "m.db").value();
    ASSERT_TRUE(store->upsert_card(Card{.card_id = "a"}));
    test::raw_exec(case_env.root() / "m.db", fmt::format("DROP TABLE {}", table));
    EXPECT_FALSE(store->for_each_card([](Card&, Recipient*) {})) << table;
    if (std::string_view(table) != "recipients") {
      EXPECT_FALSE(store->load_cards()) << table;
    }
  }
}

TEST_F(Cards, ReaderConversions) {
  add_card("c1");
  exec("UPDATE cards SET partial_data = 2, product_refs_json = NULL");
  Card card = *repo->get_card("c1").value();
  EXPECT_TRUE(card.partial_data);
  EXPECT_EQ(card.product_refs_json, "[]");
  exec("UPDATE cards SET product_refs_json = ''");
  EXPECT_EQ(repo->load_cards().value()[0].product_refs_json, "");

  exec("UPDATE cards SET partial_data = 3000000000");
  auto failed = repo->get_card("c1");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, DbError::Kind::OutOfRange);
  EXPECT_NE(failed.error().message.find("3000000000"), std::string::npos);
}

// A stored issue number the one issue-number check refuses (0, or 2^63 an
// earlier run kept as -9223372036854775808) names no issue: it reads as none,
// so nothing is posted to it and a create can find the real issue again.
TEST_F(Cards, AStoredIssueNumberOutOfRangeNamesNoIssue) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p1", .name = "Lamp"}));
  ASSERT_TRUE(
      repo->upsert_serial_instance(SerialInstance{.serial_id = "L-1", .product_id = "p1", .state = "Available"}));
  add_card("c1");
  ASSERT_TRUE(repo->insert_note("c1", Note{"d0", "waiting", "ann"}));
  for (const char* number : {"0", "-1", "-9223372036854775808"}) {
    SCOPED_TRACE(number);
    for (const char* table : {"cards", "products", "serial_instances"}) {
      exec(fmt::format("UPDATE {} SET github_issue_number = {}", table, number));
    }
    EXPECT_EQ(repo->get_card("c1").value()->github_issue_number, std::nullopt);
    EXPECT_EQ(repo->read_card_issue_number("c1").value(), std::nullopt);
    EXPECT_EQ(repo->get_product("p1").value()->github_issue_number, std::nullopt);
    EXPECT_EQ(repo->get_serial_instance("L-1").value()->github_issue_number, std::nullopt);
    EXPECT_TRUE(repo->unposted_notes_on_issues().value().empty());
  }
  exec("UPDATE cards SET github_issue_number = 9223372036854775807");
  EXPECT_EQ(repo->read_card_issue_number("c1").value(), 9223372036854775807);
  EXPECT_EQ(repo->unposted_notes_on_issues().value().size(), 1u);
}

TEST_F(Cards, NoteStatements) {
  add_card("c1");
  ASSERT_TRUE(repo->insert_note("c1", Note{"2025-01-02", "b", "alice"}));
  ASSERT_TRUE(repo->insert_note("c1", Note{"2025-01-01", "a", std::nullopt}));
  ASSERT_TRUE(repo->insert_note("c1", Note{"2025-01-03", "c", std::nullopt}));
  EXPECT_EQ(repo->notes_for_card("c1").value(),
            (std::vector<Note>{
                {"2025-01-03", "c", std::nullopt}, {"2025-01-01", "a", std::nullopt}, {"2025-01-02", "b", "alice"}}));
  EXPECT_FALSE(repo->insert_note("nocard", Note{"d", "x", std::nullopt}));

  auto unsynced = repo->unsynced_notes_for_card("c1").value();
  ASSERT_EQ(unsynced.size(), 3u);
  EXPECT_EQ(unsynced[0], (UnsyncedNote{2, "2025-01-01", "a", std::nullopt}));
  EXPECT_EQ(unsynced[1], (UnsyncedNote{1, "2025-01-02", "b", "alice"}));
  ASSERT_TRUE(repo->mark_note_synced(unsynced[0].rowid, "2025-02-01"));
  ASSERT_TRUE(repo->mark_note_synced(999, "2025-02-01"));
  EXPECT_EQ(repo->unsynced_notes_for_card("c1").value().size(), 2u);
}

TEST_F(Cards, ThreadsShareOneRepository) {
  add_card("c1");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(repo->insert_note("c1", Note{"d", fmt::format("{}-{}", t, i), std::nullopt}));
        EXPECT_TRUE(repo->enqueue_pending_edit("card", "c1", "UpdateCardBody", "p"));
        EXPECT_TRUE(repo->load_cards());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(repo->notes_for_card("c1").value().size(), 100u);
  EXPECT_EQ(repo->count_pending_edits().value(), 1);
}

class NoteMerge : public Cards {
 protected:
  void SetUp() override {
    Cards::SetUp();
    add_card("c1");
    add_card("c2");
  }
  // Stores a note as posted (synced_at set) or not.
  void stored(const std::string& content, std::optional<std::string> author, bool posted = true) {
    ASSERT_TRUE(repo->insert_note("c1", Note{"d0", content, std::move(author)}));
    if (posted) exec("UPDATE notes SET synced_at = 's' WHERE id = (SELECT MAX(id) FROM notes)");
  }
  // A whole listing, begun just before: every posted note may go for missing.
  void merge(std::vector<Note> remote) {
    const std::vector<std::int64_t> posted = repo->posted_note_ids("c1").value();
    ASSERT_TRUE(repo->upsert_notes_for_card("c1", remote, posted));
  }
};

TEST_F(NoteMerge, EmptyListRemovesPostedNotesOnly) {
  stored("posted", "alice");
  stored("waiting", "alice", false);
  ASSERT_TRUE(repo->insert_note("c2", Note{"d0", "other card", std::nullopt}));
  merge({});
  EXPECT_EQ(notes(), (Rows{{"d0", "waiting", "alice", "NULL"}}));
  EXPECT_EQ(notes("c2").size(), 1u);
}

TEST_F(NoteMerge, MatchesByAuthorAndContent) {
  stored("x", std::nullopt);
  stored("kept", std::nullopt);
  merge({{"d1", "x", "alice"}, {"d2", "kept", std::nullopt}});
  // (alice, x) does not match (NULL, x): inserted as posted on its comment's
  // day, and the posted (NULL, x) is gone; (none, kept) matches and takes the
  // new date only.
  EXPECT_EQ(notes(), (Rows{{"d2", "kept", "NULL", "s"}, {"d1", "x", "alice", "d1"}}));
}

TEST_F(NoteMerge, BlankContentAndDuplicates) {
  stored("dup", "bob");
  stored("dup", "bob");
  merge({{"d1", "   ", std::nullopt}, {"d1", "\n", std::nullopt}, {"d1", "dup", "bob"}});
  EXPECT_EQ(rows("SELECT id, content FROM notes WHERE card_id = 'c1' ORDER BY id"), (Rows{{"2", "dup"}, {"4", "\n"}}));
}

TEST_F(NoteMerge, UnpostedNotesSurvive) {
  stored("waiting", "alice", false);
  stored("posted, then deleted on the issue", "alice");
  merge({{"d1", "remote", "bob"}});
  EXPECT_EQ(notes(), (Rows{{"d0", "waiting", "alice", "NULL"}, {"d1", "remote", "bob", "d1"}}));
}

// Two notes with one text are two notes: the card keeps as many posted ones
// as the issue shows, and every unposted one.
TEST_F(NoteMerge, NotesWithOneTextKeepTheirCount) {
  struct Case {
    const char* name;
    int posted, unposted, listed;
  };
  const Case cases[] = {
      {"a second note waiting beside a posted one", 1, 1, 1}, {"both posted", 2, 0, 2},
      {"one of two comments deleted on the issue", 2, 0, 1},  {"a second comment made elsewhere", 1, 0, 2},
      {"waiting while the issue shows none", 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM notes");
    for (int i = 0; i < c.posted; ++i) stored("Called", "ann");
    for (int i = 0; i < c.unposted; ++i) stored("Called", "ann", false);
    merge(std::vector<Note>(static_cast<std::size_t>(c.listed), Note{"d1", "Called", "ann"}));
    EXPECT_EQ(repo->notes_for_card("c1")->size(), static_cast<std::size_t>(c.listed + c.unposted));
    EXPECT_EQ(repo->unsynced_notes_for_card("c1")->size(), static_cast<std::size_t>(c.unposted));
  }
}

TEST_F(NoteMerge, ControlCharactersAndQuotesNeverFailTheMerge) {
  const std::string odd = "form\ffeed \x01 \"quoted\" back\\slash\ttab\r\n";
  stored(odd, "al\"ice");
  merge({{"d1", odd, "al\"ice"}, {"d1", "plain", std::nullopt}});
  EXPECT_EQ(notes(), (Rows{{"d1", odd, "al\"ice", "s"}, {"d1", "plain", "NULL", "d1"}}));
}

// One stored note that cannot be read (an author or a content stored as a
// blob, posted or waiting) costs only itself: the refresh stores the new
// remote note beside it, and the row stays as it was, never matched, updated
// or removed, though the listing is whole.
TEST_F(NoteMerge, AnUnreadableNoteBlocksNoRefreshAndIsNeverWrittenOver) {
  const struct {
    const char* name;
    const char* spoil;
    bool posted;
  } cases[] = {
      {"a posted note with a blob author", "author = x'616c696365'", true},
      {"a posted note with a blob content", "content = x'6f6c64'", true},
      {"a waiting note with a blob content", "content = x'6f6c64'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM notes");
    stored("old", "alice", c.posted);
    exec(std::string("UPDATE notes SET ") + c.spoil + " WHERE content = 'old'");
    const Rows before = rows("SELECT id, quote(author), quote(content), quote(synced_at) FROM notes");
    ::testing::internal::CaptureStderr();
    merge({{"d1", "new", "bob"}, {"d1", "old", "alice"}});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.contains("[db] Leaving out the unreadable note")) << log;
    EXPECT_EQ(rows("SELECT id, quote(author), quote(content), quote(synced_at) FROM notes WHERE id = " + before[0][0]),
              before);
    EXPECT_EQ(rows("SELECT content, author, synced_at FROM notes WHERE typeof(content) = 'text' AND "
                   "typeof(author) = 'text' ORDER BY content"),
              (Rows{{"new", "bob", "d1"}, {"old", "alice", "d1"}}));
  }
}

}  // namespace
}  // namespace mw
