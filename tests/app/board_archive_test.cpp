// The archive rule, the store's operations and its file.
#include "app/board/archive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>

#include "tests/support/temp_env.h"

namespace mw {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;
using test::read_text;
using test::TempEnv;
using test::write_text;

// A fixed present, so the instants stored in records and files can be compared exactly.
const sys_seconds kNow{seconds{1700000000}};

TEST(ArchiveRule, MarksOnlyExactlyReturned) {
  // The record the rule itself makes: waiting to be archived, stamped with the moment of marking
  // and flagged as automatic.
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  const ArchiveRecord overridden{.manual_unarchive_override = true};
  // Stamped five seconds before kNow, so a rule that wrongly stamped the record again would show
  // up in the comparison.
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
  // The status must match "Returned" in full and in case. An existing default record counts like
  // no record, so the last case is marked, while the override flag alone is enough to prevent
  // that.
  for (const auto& c : cases) EXPECT_EQ(archive_rule(c.status, c.existing, kNow), c.expected) << c.status;
}

TEST(ArchiveRule, PromotesAfterTwelveHours) {
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  // Twelve hours are 43200 seconds: at 43199 the card still waits, and at exactly 43200 it is due.
  EXPECT_EQ(promote_if_due(marked, kNow + seconds{43199}).state, ArchiveState::ToBeArchived);
  const ArchiveRecord due = promote_if_due(marked, kNow + seconds{43200});
  EXPECT_EQ(due.state, ArchiveState::Archived);
  // Promotion changes the state only; the instant stays that of the marking, not of the promotion.
  EXPECT_EQ(due.archived_at, kNow);
  EXPECT_TRUE(due.auto_archived);
  // A clock set back behind the marking gives a negative age, which must not count as due.
  EXPECT_EQ(promote_if_due(marked, kNow - seconds{1}).state, ArchiveState::ToBeArchived);
  // Without an instant there is no age to measure, so such a record keeps waiting.
  EXPECT_EQ(promote_if_due(ArchiveRecord{.state = ArchiveState::ToBeArchived}, kNow).state, ArchiveState::ToBeArchived);
}

TEST(ArchiveStore, OperationsOnOneCard) {
  ArchiveStore store;
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::ToBeArchived);
  EXPECT_EQ(store.evaluate("Anna", "Delivered", kNow).state, ArchiveState::ToBeArchived);
  // Taking a card back leaves an override in its record. That is why the same "Returned" that
  // marked Anna above now leaves her active.
  store.unarchive("Anna");
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::Active);

  store.archive("Bob", kNow);
  // Archiving by hand gives the same waiting state as the rule, but auto_archived stays false.
  EXPECT_EQ(store.records().at("Bob"), (ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = kNow}));
  // Undo resets the record to its defaults and keeps the key. It sets no override, so unlike after
  // unarchive the rule may mark Bob again on the next line but one.
  store.undo("Bob");
  EXPECT_EQ(store.records().at("Bob"), ArchiveRecord{});
  EXPECT_EQ(store.evaluate("Bob", "Returned", kNow).state, ArchiveState::ToBeArchived);
  // Skips the twelve hours: the card was marked at kNow and is archived without any time passing.
  store.archive_now("Bob");
  EXPECT_EQ(store.state_of("Bob"), ArchiveState::Archived);

  store.archive_now("Cleo");  // no record: nothing happens
  store.undo("Cleo");
  EXPECT_FALSE(store.records().contains("Cleo"));
  EXPECT_EQ(store.state_of("Cleo"), ArchiveState::Active);

  store.archive("Dana", kNow);
  // A mark made by hand falls due after the same twelve hours as an automatic one.
  store.promote_due(kNow + seconds{43200});
  EXPECT_EQ(store.state_of("Dana"), ArchiveState::Archived);
}

TEST(ArchiveStore, StartUpArchivesMarkedCardsAtOnce) {
  ArchiveStore store;
  // Anna appears twice. Her first status marks her and the second no longer says "Returned", but
  // the record persists, so both places report her as archived. The result has one state per entry
  // given, not per distinct key.
  const CardKeyStatus cards[] = {{"Anna", "Returned"}, {"Bob", "Packing"}, {"Anna", "Delivered"}};
  EXPECT_EQ(startup_archive_states(store, cards, kNow),
            (std::vector<ArchiveState>{ArchiveState::Archived, ArchiveState::Active, ArchiveState::Archived}));
}

TEST(ArchiveFile, WritesMembersInOrderAndReadsThemBack) {
  TempEnv env;
  const auto path = archive_store_path();
  EXPECT_EQ(path, env.data_home() / "merro-win" / "archive_store.json");
  // Loading a path where no file exists gives an empty store that still saves to that path later.
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_TRUE(store.records().empty());
  store.archive("Anna", kNow);
  // Bob has no record yet, and unarchive creates one to hold the override. Undo and archive_now
  // leave an unknown card without a record.
  store.unarchive("Bob");
  // No explicit save is called: each operation has already written the file. The text is compared
  // in full, so member order, indentation, null for a missing instant and the lack of a final
  // newline are all fixed here.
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

// Evaluating many cards in one call has to give the same states and the same file, byte for byte,
// as evaluating them one at a time.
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

TEST(ArchiveFile, InvalidFilesReadAsEmpty) {
  // The unknown member "extra" is tolerated, whereas each of the four known members is required.
  const std::string good = R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true,
                               "manual_unarchive_override": false, "extra": 1}})";
  // In order: a missing member, a repeated one, an unknown state, a negative instant, a fractional
  // instant, a list at the top, a cut-off text and an empty one. One bad record makes the whole
  // text unreadable; it is not skipped.
  const std::string cases[] = {
      R"({"Anna": {"state": "Archived", "archived_at": 5, "manual_unarchive_override": false}})",
      R"({"Anna": {"state": "Archived", "state": "Active", "archived_at": 5, "auto_archived": true,
                   "manual_unarchive_override": false}})",
      R"({"Anna": {"state": "Gone", "archived_at": 5, "auto_archived": true, "manual_unarchive_override": false}})",
      R"({"Anna": {"state": "Active", "archived_at": -5, "auto_archived": true, "manual_unarchive_override": false}})",
      R"({"Anna": {"state": "Active", "archived_at": 1.5, "auto_archived": true, "manual_unarchive_override": false}})",
      R"(["Anna"])",
      "{\"Anna\": ",
      "",
  };
  EXPECT_TRUE(archive_records_from_json(good));
  for (const std::string& text : cases) EXPECT_FALSE(archive_records_from_json(text)) << text;

  // A record may also be a list of its four values, in the order in which the members are written.
  const auto array_form = archive_records_from_json(R"({"Anna": ["ToBeArchived", 7, true, false]})");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->at("Anna"),
            (ArchiveRecord{
                .state = ArchiveState::ToBeArchived, .archived_at = sys_seconds{seconds{7}}, .auto_archived = true}));
  // A count beyond the clock's range loses its instant, not the file.
  const auto huge = archive_records_from_json(
      R"({"Anna": {"state": "Archived", "archived_at": 18446744073709551615, "auto_archived": false,
                   "manual_unarchive_override": false}})");
  ASSERT_TRUE(huge);
  // 18446744073709551615 is the largest unsigned 64-bit number, too large for a signed count of
  // seconds. The state is kept and archived_at is left absent.
  EXPECT_EQ(huge->at("Anna"), ArchiveRecord{.state = ArchiveState::Archived});
}

TEST(ArchiveFile, ABrokenFileIsReplacedByTheNextSave) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  // The record lacks its two flags, which makes the file invalid.
  write_text(path, R"({"Old": {"state": "Archived", "archived_at": null}})");
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_TRUE(store.records().empty());
  store.archive_now("Anna");  // changes nothing, still writes the file
  // The old card was never loaded, so the save drops it and writes an empty object.
  EXPECT_EQ(read_text(path), "{}");
}

TEST(ArchiveFile, AwkwardKeysComeBackAsSaved) {
  TempEnv env;
  const auto path = env.root() / "archive_store.json";
  // Covers each state, both flags and an instant of 0, which must come back as an instant and not
  // as null.
  const ArchiveRecord records[] = {
      {},
      {.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true},
      {.state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{0}}},
      {.manual_unarchive_override = true},
      {.state = ArchiveState::Archived, .auto_archived = true, .manual_unarchive_override = true},
  };
  // Quotes, backslashes and control characters need escaping; the rows marked false are not valid
  // UTF-8. The key with NUL bytes is given its length, 11, because a plain literal would end at
  // the first NUL; that length also takes in the literal's terminator.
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
  // The ordered variant keeps members as they are inserted. The plain one would sort them by name,
  // and the text comparison below would fail.
  nlohmann::ordered_json library_doc = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // There are more keys than records, so the records are used in turn: key 5 gets record 0
    // again.
    const ArchiveRecord& record = records[i % std::size(records)];
    saved.emplace(keys[i].key, record);
    // Sends the key through the library's own writer and reader, with invalid bytes replaced, to
    // learn what it should be called after a save and a load.
    const std::string read_as =
        nlohmann::json::parse(
            nlohmann::json(keys[i].key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
            .get<std::string>();
    // Checks the table itself: a key comes back unchanged exactly when its row says it is valid
    // UTF-8.
    EXPECT_EQ(read_as == keys[i].key, keys[i].utf8) << keys[i].key;
    expected.insert_or_assign(read_as, record);
  }
  for (const auto& [key, record] : saved) {
    // The names are picked by the enum's numeric value, so this list has to follow the order of
    // ArchiveState.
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
  // Compared with the keys as read, not as saved, since invalid bytes do not survive the trip.
  EXPECT_EQ(ArchiveStore::load(path).records(), expected);
}

// Read as a whole document would be: a card named twice keeps its last
// record, whatever the earlier one held.
TEST(ArchiveFile, ReadsRepeatsAndExtrasAsADocumentWould) {
  // Left without its closing brace so that a case can add further members before closing the
  // record.
  const std::string anna = R"({"state": "Archived", "archived_at": 5, "auto_archived": true,
                               "manual_unarchive_override": false)";
  const ArchiveRecord archived{
      .state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{5}}, .auto_archived = true};
  const struct {
    std::string text;
    std::optional<ArchiveRecord> read;  // nothing: the file is invalid
  } cases[] = {
      {R"({"Anna": 5, "Anna": )" + anna + "}}", archived},
      {R"({"Anna": {"state": 1}, "Anna": )" + anna + "}}", archived},
      {R"({"Anna": )" + anna + R"(}, "Anna": ["Active", null])})", std::nullopt},
      {R"({"Anna": )" + anna + R"(, "extra": {"x": [1, {"y": 2, "y": 3}], "state": null}}})", archived},
      {R"({"Anna": )" + anna + R"(, "extra": 1, "extra": 2}})", std::nullopt},
      {R"({"Anna": )" + anna + R"(, "state": "Archived"}})", std::nullopt},
      {R"({"Anna": {"state": "Archived", "archived_at": [], "auto_archived": true,
                    "manual_unarchive_override": false}})",
       std::nullopt},
      {R"({"Anna": ["Archived", 5, true, false]})", archived},
      {R"({"Anna": ["Archived", 5, true, false, 1]})", std::nullopt},
      {R"({"Anna": ["Archived", {}, true, false]})", std::nullopt},
      {R"({"Anna": ["Archived", -0, false, false]})",
       ArchiveRecord{.state = ArchiveState::Archived, .archived_at = sys_seconds{seconds{0}}}},
      {R"({"Anna": ["Archived", 05, false, false]})", std::nullopt},
      {R"({"An\u006ea": ["Archived", 5, true, false]})", archived},
      {R"({"Anna": ["Archived", 5, true, false]} x)", std::nullopt},
      {"{\"Anna\": [\"Archived\", 5, true, false]}  \n", archived},
  };
  for (const auto& c : cases) {
    // A readable case must give exactly one card, Anna. An invalid one must give no records object
    // at all, which differs from an empty one.
    const auto expected = c.read ? std::optional(ArchiveStore::Records{{"Anna", *c.read}}) : std::nullopt;
    EXPECT_EQ(archive_records_from_json(c.text), expected) << c.text;
  }
}

}  // namespace
}  // namespace mw
