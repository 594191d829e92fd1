// The archive rule, the store's operations and its file.
#include "app/board/archive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>

#include "platform/json_read.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;
using test::read_text;
using test::TempEnv;
using test::write_text;

// One fixed instant stands for the present in every test, so records compare exactly; the same
// 1700000000 shows up as archived_at in the expected file text.
const sys_seconds kNow{seconds{1700000000}};

// Each row gives a card's status, the record it already has (nullopt for a card not seen before)
// and the record the rule must return. The match is on the whole word and its case, and a status
// that does not match yields a default record: Active, no instant, both flags false.
TEST(ArchiveRule, MarksOnlyExactlyReturned) {
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  const ArchiveRecord overridden{.manual_unarchive_override = true};
  // Stamped five seconds before kNow, so a rule that restamped a record it should leave alone
  // would return a different archived_at and fail the comparison.
  const ArchiveRecord by_hand{.state = ArchiveState::Archived, .archived_at = kNow - seconds{5}};
  const struct {
    const char* status;
    std::optional<ArchiveRecord> existing;
    ArchiveRecord expected;
  } cases[] = {
      {"Returned", std::nullopt, marked},
      {"returned", std::nullopt, ArchiveRecord{}},
      {"Not Returned", std::nullopt, ArchiveRecord{}},
      {"Delivered", marked, marked},         // the rule's mark stays
      {"Delivered", by_hand, by_hand},       // so does a hand-made one
      {"Returned", overridden, overridden},  // taken back: never again
      {"Returned", ArchiveRecord{}, marked},
  };
  for (const auto& c : cases) EXPECT_EQ(archive_rule(c.status, c.existing, kNow), c.expected) << c.status;
}

// A mark becomes Archived once 43200 seconds, twelve hours, have passed since archived_at. The
// bound is inclusive: at 43199 the card still waits, at 43200 it is due.
TEST(ArchiveRule, PromotesAfterTwelveHours) {
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  EXPECT_EQ(promote_if_due(marked, kNow + seconds{43199}).state, ArchiveState::ToBeArchived);
  const ArchiveRecord due = promote_if_due(marked, kNow + seconds{43200});
  EXPECT_EQ(due.state, ArchiveState::Archived);
  // Promotion changes the state alone. archived_at stays the moment of the mark, not of the
  // promotion, and auto_archived still tells that the rule made it.
  EXPECT_EQ(due.archived_at, kNow);
  EXPECT_TRUE(due.auto_archived);
  // A clock that stands before the mark gives an elapsed time of -1 second, which must count as
  // not yet due and must not wrap round to a huge wait.
  EXPECT_EQ(promote_if_due(marked, kNow - seconds{1}).state, ArchiveState::ToBeArchived);
  // A mark without an instant has nothing to measure the twelve hours from, so it stays a mark.
  EXPECT_EQ(promote_if_due(ArchiveRecord{.state = ArchiveState::ToBeArchived}, kNow).state, ArchiveState::ToBeArchived);
}

// The store is made without load and so is given no path; these steps look at the records in
// memory only. Their order matters, since each call works on what the one before left for that
// card.
TEST(ArchiveStore, OperationsOnOneCard) {
  ArchiveStore store;
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::ToBeArchived);
  EXPECT_EQ(store.evaluate("Anna", "Delivered", kNow).state, ArchiveState::ToBeArchived);
  // Taking a card back sets manual_unarchive_override, and that is why the next evaluate answers
  // Active although the status is "Returned".
  store.unarchive("Anna");
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::Active);

  // Archiving by hand gives the same waiting mark as the rule does, with auto_archived left false.
  // The card is not Archived until it is promoted or archive_now is called.
  store.archive("Bob", kNow);
  EXPECT_EQ(store.records().at("Bob"), (ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = kNow}));
  // Unlike unarchive, undo puts the record back to its default and sets no override, so the rule
  // is free to mark Bob again on the next evaluate.
  store.undo("Bob");
  EXPECT_EQ(store.records().at("Bob"), ArchiveRecord{});
  EXPECT_EQ(store.evaluate("Bob", "Returned", kNow).state, ArchiveState::ToBeArchived);
  // This skips the wait: the mark made a line earlier becomes Archived without any time passing.
  store.archive_now("Bob");
  EXPECT_EQ(store.state_of("Bob"), ArchiveState::Archived);

  store.archive_now("Cleo");  // no record: nothing happens
  store.undo("Cleo");
  EXPECT_FALSE(store.records().contains("Cleo"));
  // Asking for the state of an unknown card answers Active and needs no record for it.
  EXPECT_EQ(store.state_of("Cleo"), ArchiveState::Active);

  store.archive("Dana", kNow);
  // promote_due applies the twelve-hour rule to the records the store holds, so a mark made by
  // hand at kNow is promoted at kNow + 43200 just like one made by the rule.
  store.promote_due(kNow + seconds{43200});
  EXPECT_EQ(store.state_of("Dana"), ArchiveState::Archived);
}

TEST(ArchiveStore, StartUpArchivesMarkedCardsAtOnce) {
  ArchiveStore store;
  // Anna stands twice, with different statuses. Her first entry is marked and promoted in the same
  // pass; her second, "Delivered", then meets an Archived record, which the rule leaves as it is.
  // The answer holds one state per entry, in the order given, so both of hers read Archived.
  const CardKeyStatus cards[] = {{"Anna", "Returned"}, {"Bob", "Packing"}, {"Anna", "Delivered"}};
  EXPECT_EQ(store.evaluate_at_startup(cards, kNow),
            (std::vector<ArchiveState>{ArchiveState::Archived, ArchiveState::Active, ArchiveState::Archived}));
}

TEST(ArchiveFile, WritesMembersInOrderAndReadsThemBack) {
  TempEnv env;
  // The path is asked for after TempEnv is set up, because it must resolve below the temporary
  // data folder and not the user's own.
  const auto path = archive_store_path();
  EXPECT_EQ(path, env.data_home() / "merro-win" / "archive_store.json");
  // A file that does not exist loads as an empty store that still knows its path. From here on
  // each change saves by itself; the test never calls a save.
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_TRUE(store.records().empty());
  store.archive("Anna", kNow);
  // Bob has no record yet, and unarchive makes one to hold the override. archive_now and undo, by
  // contrast, leave an unknown card without a record.
  store.unarchive("Bob");
  // The comparison is byte for byte: two-space indent, the four members in fixed order, a missing
  // instant as null, and no line break after the last brace.
  EXPECT_EQ(read_text(path),
            "{\n"
            "  \"Anna\": {\n"
            "    \"state\": \"ToBeArchived\",\n"
            "    \"archived_at\": 1700000000,\n"
            "    \"auto_archived\": false,\n"
            "    \"manual_unarchive_override\": false\n"
            "  },\n"
            "  \"Bob\": {\n"
            "    \"state\": \"Active\",\n"
            "    \"archived_at\": null,\n"
            "    \"auto_archived\": false,\n"
            "    \"manual_unarchive_override\": true\n"
            "  }\n"
            "}");
  EXPECT_EQ(ArchiveStore::load(path).records(), store.records());
  // Written through a temporary file renamed over the old one: nothing else
  // is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

// evaluate_all must leave the same file text as calling evaluate card by card, so callers can
// switch between them without changing what is stored. Two stores on two paths get the same cards
// and the same instant.
TEST(ArchiveFile, ABatchEndsAsOneSavePerCard) {
  TempEnv env;
  const auto one_by_one = env.root() / "a.json", batch = env.root() / "b.json";
  ArchiveStore single = ArchiveStore::load(one_by_one), many = ArchiveStore::load(batch);
  const CardKeyStatus cards[] = {{"Anna", "Returned"}, {"Bob", "Packing"}, {"Cleo", "Returned"}};
  for (const CardKeyStatus& c : cards) single.evaluate(c.key, c.status, kNow);
  EXPECT_EQ(many.evaluate_all(cards, kNow),
            (std::vector<ArchiveState>{ArchiveState::ToBeArchived, ArchiveState::Active, ArchiveState::ToBeArchived}));
  EXPECT_EQ(read_text(batch), read_text(one_by_one));
}

// A record that does not fit costs its card only; text that is not a JSON
// object reads as nothing at all.
TEST(ArchiveFile, InvalidRecordsAreSkippedAndInvalidTextReadsAsNothing) {
  const std::string good = R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true,
                               "manual_unarchive_override": false, "extra": 1}})";
  // The short form of a record is an array whose places stand for state, archived_at,
  // auto_archived and manual_unarchive_override, in that order.
  const std::string bob = R"("Bob": ["Active", null, false, true])";
  // Each text breaks one rule: a member left out, a member named twice, an unknown state, a
  // negative count, a fractional count, and a value that is neither object nor array.
  const std::string bad_anna[] = {
      R"("Anna": {"state": "Archived", "archived_at": 5, "manual_unarchive_override": false})",
      R"("Anna": {"state": "Archived", "state": "Active", "archived_at": 5, "auto_archived": true,
                  "manual_unarchive_override": false})",
      R"("Anna": {"state": "Gone", "archived_at": 5, "auto_archived": true, "manual_unarchive_override": false})",
      R"("Anna": {"state": "Active", "archived_at": -5, "auto_archived": true, "manual_unarchive_override": false})",
      R"("Anna": {"state": "Active", "archived_at": 1.5, "auto_archived": true, "manual_unarchive_override": false})",
      R"("Anna": "Archived")",
  };
  std::vector<std::string> invalid_keys;
  ASSERT_TRUE(archive_records_from_json(good, &invalid_keys));
  EXPECT_TRUE(invalid_keys.empty());
  const ArchiveStore::Records only_bob{{"Bob", ArchiveRecord{.manual_unarchive_override = true}}};
  for (const std::string& anna : bad_anna) {
    // Both orders are tried, so a bad record may neither stop the reading of what follows it nor
    // throw away what was read before it.
    for (const std::string& text : {"{" + anna + ", " + bob + "}", "{" + bob + ", " + anna + "}"}) {
      EXPECT_EQ(archive_records_from_json(text, &invalid_keys), only_bob) << text;
      // The same vector goes into every call and still holds just the one key, so the reader must
      // empty it first and not append to what an earlier call left.
      EXPECT_EQ(invalid_keys, std::vector<std::string>{"Anna"}) << text;
    }
  }
  // These give nullopt, which tells a text that is no store at all apart from a store in which no
  // record was valid; the latter gives an empty map.
  for (const std::string text : {R"(["Anna"])", "{\"Anna\": ", "", "5"}) {
    EXPECT_FALSE(archive_records_from_json(text)) << text;
  }

  const auto array_form = archive_records_from_json(R"({"Anna": ["ToBeArchived", 7, true, false]})");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->at("Anna"),
            (ArchiveRecord{
                .state = ArchiveState::ToBeArchived, .archived_at = sys_seconds{seconds{7}}, .auto_archived = true}));
  // A count beyond the clock's range loses its instant, not the record.
  const auto huge = archive_records_from_json(
      R"({"Anna": {"state": "Archived", "archived_at": 18446744073709551615, "auto_archived": false,
                   "manual_unarchive_override": false}})");
  // 18446744073709551615 is 2^64 - 1, more than a signed 64-bit count of seconds can hold. The
  // state is kept and archived_at is left empty, so the card stays archived.
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->at("Anna"), ArchiveRecord{.state = ArchiveState::Archived});
}

// The file is written on one line, so a rewrite shows: a start whose pass
// changes no record leaves it as it was; a new card, a marked record
// completed or a file the store does not hold yet write it.
TEST(ArchiveFile, AStartThatChangesNoRecordLeavesTheFileAsItIs) {
  TempEnv env;
  const auto path = env.root() / "archive_store.json";
  const std::string archived = R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true, )"
                               R"("manual_unarchive_override": false}})";
  const std::string marked = R"({"Anna": {"state": "ToBeArchived", "archived_at": 5, "auto_archived": true, )"
                             R"("manual_unarchive_override": false}})";
  // written tells whether the start must save. The second row has no cards and nothing to add; in
  // the third, Bob is new and gets a record; in the fourth, the start promotes the mark; in the
  // last, the trailing text makes the file unreadable, so Anna is stored afresh.
  const struct {
    std::string text;
    std::vector<CardKeyStatus> cards;
    bool written;
  } cases[] = {
      {archived, {{"Anna", "Returned"}}, false},
      {archived, {}, false},
      {archived, {{"Anna", "Returned"}, {"Bob", "Packing"}}, true},
      {marked, {{"Anna", "Returned"}}, true},
      {archived + " x", {{"Anna", "Returned"}}, true},
  };
  for (const auto& c : cases) {
    write_text(path, c.text);
    ArchiveStore store = ArchiveStore::load(path);
    const std::vector<ArchiveState> states = store.evaluate_at_startup(c.cards, kNow);
    // The store writes indented text, so any save changes the one-line file even when the records
    // are equal. Comparing text therefore detects the write itself.
    EXPECT_EQ(read_text(path) != c.text, c.written) << c.text;
    EXPECT_EQ(ArchiveStore::load(path).records(), store.records()) << c.text;
    // One row has no cards and so gets no states back; calling front() on that empty vector would
    // be undefined behaviour.
    if (!c.cards.empty()) {
      EXPECT_EQ(states.front(), ArchiveState::Archived) << c.text;
    }
  }
  // The last row was read with errors, so its save left a copy beside the file. It is removed with
  // the file, and the next step starts with neither.
  std::filesystem::remove(env.root() / "archive_store.json.bad");
  // Nothing to read yet: the first start writes what it holds.
  std::filesystem::remove(path);
  // An empty card list still writes here, whereas the same empty list left an existing valid file
  // alone above.
  ArchiveStore::load(path).evaluate_at_startup({}, kNow);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A file read with errors is kept beside as "<file>.bad" before the first
// save writes over it; the valid records live on, the bad ones are logged
// by key.
TEST(ArchiveFile, AFileReadWithErrorsIsKeptBeforeTheNextSave) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  const auto bad = env.root() / "store" / "archive_store.json.bad";
  const std::string anna = R"("Anna": ["Archived", 5, true, false])";
  // The rows cover a file with one good record among bad ones, a file whose only record is bad,
  // and a text cut off in the middle. The last keeps nothing, not even Anna's complete record,
  // because the whole text must be JSON before single records count.
  const struct {
    std::string text;
    ArchiveStore::Records kept;
    std::string log;
  } cases[] = {
      {"{" + anna + R"(, "Bob": {"state": "Active", "state": "Active"}, "Cleo": ["Active", -1, false, false]})",
       {{"Anna",
         ArchiveRecord{
             .state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{5}}, .auto_archived = true}}},
       "[archive] Skipping invalid archive record \"Bob\"\n[archive] Skipping invalid archive record \"Cleo\"\n"},
      {R"({"Old": {"state": "Archived", "archived_at": null}})",
       {},
       "[archive] Skipping invalid archive record \"Old\""},
      {"{" + anna + ",", {}, "is not a valid archive store; read as empty"},
  };
  for (const auto& c : cases) {
    write_text(path, c.text);
    // The copy made for the previous row has to go first, or the checks below would see that one.
    std::filesystem::remove(bad);
    testing::internal::CaptureStderr();
    ArchiveStore store = ArchiveStore::load(path);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.log), std::string::npos) << c.text;
    EXPECT_EQ(store.records(), c.kept) << c.text;
    // Loading only reads. The copy is made by the first save, so a run that changes nothing leaves
    // the folder as it found it.
    EXPECT_FALSE(std::filesystem::exists(bad));
    // The start-up pass writes the file once, the original kept beside it.
    const CardKeyStatus cards[] = {{"Dora", "Returned"}};
    store.evaluate_at_startup(cards, kNow);
    EXPECT_EQ(read_text(bad), c.text);
    ArchiveStore::Records now_kept = c.kept;
    now_kept.emplace("Dora",
                     ArchiveRecord{.state = ArchiveState::Archived, .archived_at = kNow, .auto_archived = true});
    EXPECT_EQ(ArchiveStore::load(path).records(), now_kept) << c.text;
    // Later saves write over a file this run wrote, not over the copy.
    store.archive_now("Dora");
    // If a later save made the copy again, it would replace the user's original with text this run
    // wrote.
    EXPECT_EQ(read_text(bad), c.text);
  }
  // A valid file leaves no copy.
  std::filesystem::remove(bad);
  ArchiveStore::load(path).archive_now("Anna");
  EXPECT_FALSE(std::filesystem::exists(bad));
}

// A record the store cannot read is never written over by a pass: each
// save writes it back as it was, through every later start, until the user
// archives or unarchives that card.
TEST(ArchiveFile, AnUnreadableRecordIsKeptThroughEverySave) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  // The state "Gone" is none of the three known ones, so the record is valid JSON that the store
  // cannot use.
  const std::string bob = R"({"auto_archived":true,"manual_unarchive_override":false,"state":"Gone"})";
  write_text(path, R"({"Anna": ["Active", null, false, false], "Bob": )" + bob + "}");
  const CardKeyStatus cards[] = {{"Anna", "Returned"}, {"Bob", "Returned"}, {"Cleo", "Returned"}};
  // The second round loads the file the first one saved. Meeting the same log line and the same
  // states again shows that Bob's record went through a save and was not lost or turned into a
  // fresh one.
  for (int start = 0; start < 2; ++start) {
    testing::internal::CaptureStderr();
    ArchiveStore store = ArchiveStore::load(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[archive] Skipping invalid archive record \"Bob\"\n");
    // Bob reads Active although his status is "Returned": the rule is not applied to a card whose
    // record cannot be read, because storing a mark would replace it. Anna and Cleo are marked and
    // promoted as usual.
    EXPECT_EQ(store.evaluate_at_startup(cards, kNow),
              (std::vector<ArchiveState>{ArchiveState::Archived, ArchiveState::Active, ArchiveState::Archived}))
        << start;
    store.promote_due(kNow);
    EXPECT_EQ(store.evaluate("Bob", "Returned", kNow), ArchiveRecord{});
    EXPECT_FALSE(store.records().contains("Bob"));
    const auto saved = nlohmann::json::parse(read_text(path));
    // Compared as parsed JSON, so this asks for the same members and values and not for the same
    // spacing.
    EXPECT_EQ(saved.at("Bob"), nlohmann::json::parse(bob)) << start;
    EXPECT_EQ(saved.size(), 3u);
  }
  ArchiveStore store = ArchiveStore::load(path);
  // A choice made by the user is the one thing that replaces an unreadable record. After it Bob
  // has an ordinary record, and the reload finds nothing unreadable.
  store.archive("Bob", kNow);
  const auto reloaded = ArchiveStore::load(path);
  EXPECT_EQ(reloaded.records().at("Bob"), (ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = kNow}));
  EXPECT_TRUE(reloaded.unreadable_records().empty());
}

// A card named twice keeps both its records, as they were, through a save
// of another card's change, until the user's own choice for it replaces them.
TEST(ArchiveFile, ACardNamedTwiceIsWrittenBackAsItWas) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  const std::string first = R"(["Archived", 5, true, false])";
  // The line break and indent inside this record are deliberate: they show that its text is
  // carried over as written and not formatted anew.
  const std::string second = R"({"state": "Active", "archived_at": null, "auto_archived": false,
    "manual_unarchive_override": true})";
  write_text(path, R"({"Anna": )" + first + R"(, "Bob": ["Active", null, false, false], "Anna": )" + second + "}");
  testing::internal::CaptureStderr();
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[archive] Skipping invalid archive record \"Anna\"\n");
  EXPECT_FALSE(store.records().contains("Anna"));
  // Only Bob changes, but a save writes the whole file, so Anna's two records have to be written
  // out again with it.
  store.archive("Bob", kNow);
  const std::string saved = read_text(path);
  // A nlohmann::json object holds one value per key and would hide one of the two. Reading the
  // members as pairs of key and raw text keeps both, in file order.
  const auto members = platform::parse_json_members(saved);
  ASSERT_TRUE(members);
  std::vector<std::pair<std::string, std::string>> anna;
  for (const auto& member : *members) {
    if (member.key == "Anna") anna.emplace_back(member.key, std::string(member.text));
  }
  EXPECT_EQ(anna, (std::vector<std::pair<std::string, std::string>>{{"Anna", first}, {"Anna", second}}));
  EXPECT_EQ(ArchiveStore::load(path).records().at("Bob").state, ArchiveState::ToBeArchived);
  // One new record takes the place of both old ones. Were either still in the file, Anna would
  // again be named twice, the load would skip her and at() would throw.
  store.unarchive("Anna");
  EXPECT_EQ(ArchiveStore::load(path).records().at("Anna"), ArchiveRecord{.manual_unarchive_override = true});
}

// Whatever else stands in the file's place reads as a bad file whose copy
// cannot be made: the store starts empty and the file is never written over.
TEST(ArchiveFile, OnlyARegularFileWithinItsCapIsReadOrKept) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  const auto bad = env.root() / "store" / "archive_store.json.bad";
  for (const test::OddFile kind : test::kOddFiles) {
    SCOPED_TRACE(test::name_of(kind));
    // The path is occupied by something other than a regular file of acceptable size. The large
    // kind is regular but one byte over kArchiveFileMaxBytes.
    test::make_odd_file(path, kind, kArchiveFileMaxBytes);
    testing::internal::CaptureStderr();
    ArchiveStore store = ArchiveStore::load(path);
    const CardKeyStatus cards[] = {{"Dora", "Returned"}};
    // This pass has Dora's new record to save. The save must first keep the original beside it,
    // and since that fails it gives up instead of writing over what is there.
    store.evaluate_at_startup(cards, kNow);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[archive] Could not read " + path.string() + ": "), std::string::npos) << log;
    EXPECT_NE(log.find("[archive] Could not keep " + path.string() + " as " + bad.string()), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(bad));
    // symlink_status does not follow a link, so it shows whether the link itself still stands. A
    // save that renamed a new file over it would have left a regular file.
    const auto status = std::filesystem::symlink_status(path);
    EXPECT_EQ(status.type(), kind == test::OddFile::Large  ? std::filesystem::file_type::regular
                             : kind == test::OddFile::Fifo ? std::filesystem::file_type::fifo
                                                           : std::filesystem::file_type::symlink);
    // Here the type alone proves nothing, since a rewritten file would be regular too; the
    // unchanged size shows that it was not touched.
    if (kind == test::OddFile::Large) {
      EXPECT_EQ(std::filesystem::file_size(path), kArchiveFileMaxBytes + 1);
    }
  }
}

TEST(ArchiveFile, AwkwardKeysComeBackAsSaved) {
  TempEnv env;
  const auto path = env.root() / "archive_store.json";
  // The keys below take these in turn, so awkward names meet different records. An instant of zero
  // is among them because it must come back as a time and not as null.
  const ArchiveRecord records[] = {
      {},
      {.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true},
      {.state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{0}}},
      {.manual_unarchive_override = true},
      {.state = ArchiveState::Archived, .auto_archived = true, .manual_unarchive_override = true},
  };
  const struct {
    std::string key;
    bool utf8;  // other bytes are written as U+FFFD
  } keys[] = {
      {"", true},
      {"Anna", true},
      {"\"Quoted\" name", true},
      {"back\\slash\\", true},
      {"tab\tline\nfeed\rform\fbell\b", true},
      {std::string("nul\0and\x01\x1f\x7f", 11), true},
      {"Élise Jörg 日本 🚀 \xF4\x8F\xBF\xBF", true},
      {"a/b <c> & 'd'", true},
      {"bad \xFF end", false},
      {"cut \xC3", false},
      {"overlong \xC0\xAF", false},
      {"surrogate \xED\xA0\x80", false},
      {"past U+10FFFF \xF4\x90\x80\x80", false},
      {"stray \x80 continuation", false},
  };
  ArchiveStore::Records saved;
  ArchiveStore::Records expected;
  nlohmann::ordered_json library_doc = nlohmann::ordered_json::object();
  // Builds the records to save under their raw keys and, beside them, the records expected back
  // under the keys the JSON library makes of them.
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    const ArchiveRecord& record = records[i % std::size(records)];
    saved.emplace(keys[i].key, record);
    // Writing the key with the replace handler and parsing it again gives the form a reader will
    // see: unchanged for valid UTF-8, with U+FFFD in place of bad bytes otherwise.
    const std::string read_as =
        nlohmann::json::parse(
            nlohmann::json(keys[i].key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            .get<std::string>();
    EXPECT_EQ(read_as == keys[i].key, keys[i].utf8) << keys[i].key;
    expected.insert_or_assign(read_as, record);
  }
  // ordered_json keeps the order of insertion, so the document is filled by walking the saved map
  // and not the keys array; otherwise the two texts could differ in the order of cards alone.
  for (const auto& [key, record] : saved) {
    library_doc[key] = {
        {"state", std::array{"Active", "ToBeArchived", "Archived"}[static_cast<int>(record.state)]},
        {"archived_at", record.archived_at ? nlohmann::ordered_json(record.archived_at->time_since_epoch().count())
                                           : nlohmann::ordered_json(nullptr)},
        {"auto_archived", record.auto_archived},
        {"manual_unarchive_override", record.manual_unarchive_override},
    };
  }
  const std::string text = archive_records_to_json(saved);
  // The text the JSON library writes, so files of earlier runs and of this
  // one read alike.
  EXPECT_EQ(text, library_doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  write_text(path, text);
  // Records saved under a key with bad bytes come back under the replaced key, which is why this
  // compares with expected and not with saved.
  EXPECT_EQ(ArchiveStore::load(path).records(), expected);
}

// Read record by record by the one reader: a card named twice has no one
// record (the later one used to win, whatever the earlier held), and a
// record naming a member twice at any depth, or holding what is no JSON, is
// skipped; each costs only its card. Members beyond the four are ignored.
TEST(ArchiveFile, ACardOrAMemberNamedTwiceIsSkippedAndCostsOnlyItsCard) {
  // The closing brace is left off on purpose, so that a case can add further members before it
  // closes the record.
  const std::string anna = R"({"state": "Archived", "archived_at": 5, "auto_archived": true,
                               "manual_unarchive_override": false)";
  const ArchiveRecord archived{
      .state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{5}}, .auto_archived = true};
  // Kept means one record under "Anna"; Skipped means an empty map with "Anna" reported as
  // invalid; NotJson means nullopt and no key reported.
  enum Read { Kept, Skipped, NotJson };
  struct Case {
    std::string text;
    Read read;
    ArchiveRecord record = {};
  };
  const Case cases[] = {
      {R"({"Anna": 5, "Anna": )" + anna + "}}", Skipped},
      {R"({"Anna": {"state": 1}, "Anna": )" + anna + "}}", Skipped},
      {R"({"Anna": )" + anna + R"(}, "Anna": )" + anna + "}}", Skipped},
      {R"({"Anna": )" + anna + R"(}, "Anna": ["Active", null]})", Skipped},
      {R"({"Anna": )" + anna + R"(, "extra": {"x": [1, {"y": 2, "y": 3}], "state": null}}})", Skipped},
      {R"({"Anna": )" + anna + R"(, "extra": {"x": [1, {"y": 2}], "state": null}}})", Kept, archived},
      {R"({"Anna": )" + anna + R"(, "extra": 1, "extra": 2}})", Skipped},
      {R"({"Anna": )" + anna + R"(, "state": "Archived"}})", Skipped},
      {R"({"Anna": {"state": "Archived", "archived_at": [], "auto_archived": true,
                    "manual_unarchive_override": false}})",
       Skipped},
      {R"({"Anna": ["Archived", 5, true, false]})", Kept, archived},
      {R"({"Anna": ["Archived", 5, true, false, 1]})", Skipped},
      {R"({"Anna": ["Archived", {}, true, false]})", Skipped},
      {R"({"Anna": ["Archived", -0, false, false]})", Kept,
       ArchiveRecord{.state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{0}}}},
      {R"({"Anna": ["Archived", 05, false, false]})", Skipped},
      {R"({"Anna": ["Archived", 5, true, false], })", NotJson},
      {R"({"Anna" ["Archived", 5, true, false]})", NotJson},
      {R"({"An\u006ea": ["Archived", 5, true, false]})", Kept, archived},
      {R"({"Anna": ["Archived", 5, true, false]} x)", NotJson},
      {"{\"Anna\": [\"Archived\", 5, true, false]}  \n", Kept, archived},
  };
  // The form this program writes, with a card written twice: no text it
  // wrote, so it is read by the one reader and the card is skipped.
  const std::string written = archive_records_to_json({{"Anna", archived}});
  // The text starts with a brace and a line break and ends with a line break and a brace; dropping
  // two characters at each end leaves the bare member, which can then be joined to itself.
  const std::string member = written.substr(2, written.size() - 4);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"{\n" + member + ",\n" + member + "\n}", Skipped});
  // The untouched text goes in as well, to show that the doubling alone makes the reader skip the
  // card.
  all.push_back({written, Kept, archived});
  for (const auto& c : all) {
    std::vector<std::string> invalid_keys;
    const auto read = archive_records_from_json(c.text, &invalid_keys);
    const auto expected = c.read == NotJson ? std::nullopt
                          : c.read == Kept  ? std::optional(ArchiveStore::Records{{"Anna", c.record}})
                                            : std::optional(ArchiveStore::Records{});
    EXPECT_EQ(read, expected) << c.text;
    // A card named twice is reported once, not once for each of its records.
    EXPECT_EQ(invalid_keys, c.read == Skipped ? std::vector<std::string>{"Anna"} : std::vector<std::string>{})
        << c.text;
  }
}

}  // namespace
}  // namespace mw
