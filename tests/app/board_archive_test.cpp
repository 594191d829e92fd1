// The archive rule, the store's operations and its file.
#include "app/board/archive.h"

#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace mw {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;
using test::read_text;
using test::TempEnv;
using test::write_text;

const sys_seconds kNow{seconds{1700000000}};

TEST(ArchiveRule, MarksOnlyExactlyReturned) {
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  const ArchiveRecord overridden{.manual_unarchive_override = true};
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

TEST(ArchiveRule, PromotesAfterTwelveHours) {
  const ArchiveRecord marked{.state = ArchiveState::ToBeArchived, .archived_at = kNow, .auto_archived = true};
  EXPECT_EQ(promote_if_due(marked, kNow + seconds{43199}).state, ArchiveState::ToBeArchived);
  const ArchiveRecord due = promote_if_due(marked, kNow + seconds{43200});
  EXPECT_EQ(due.state, ArchiveState::Archived);
  EXPECT_EQ(due.archived_at, kNow);
  EXPECT_TRUE(due.auto_archived);
  EXPECT_EQ(promote_if_due(marked, kNow - seconds{1}).state, ArchiveState::ToBeArchived);
  EXPECT_EQ(promote_if_due(ArchiveRecord{.state = ArchiveState::ToBeArchived}, kNow).state, ArchiveState::ToBeArchived);
}

TEST(ArchiveStore, OperationsOnOneCard) {
  ArchiveStore store;
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::ToBeArchived);
  EXPECT_EQ(store.evaluate("Anna", "Delivered", kNow).state, ArchiveState::ToBeArchived);
  store.unarchive("Anna");
  EXPECT_EQ(store.evaluate("Anna", "Returned", kNow).state, ArchiveState::Active);

  store.archive("Bob", kNow);
  EXPECT_EQ(store.records().at("Bob"), (ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = kNow}));
  store.undo("Bob");
  EXPECT_EQ(store.records().at("Bob"), ArchiveRecord{});
  EXPECT_EQ(store.evaluate("Bob", "Returned", kNow).state, ArchiveState::ToBeArchived);
  store.archive_now("Bob");
  EXPECT_EQ(store.state_of("Bob"), ArchiveState::Archived);

  store.archive_now("Cleo");  // no record: nothing happens
  store.undo("Cleo");
  EXPECT_FALSE(store.records().contains("Cleo"));
  EXPECT_EQ(store.state_of("Cleo"), ArchiveState::Active);

  store.archive("Dana", kNow);
  store.promote_due(kNow + seconds{43200});
  EXPECT_EQ(store.state_of("Dana"), ArchiveState::Archived);
}

TEST(ArchiveStore, StartUpArchivesMarkedCardsAtOnce) {
  ArchiveStore store;
  const CardKeyStatus cards[] = {{"Anna", "Returned"}, {"Bob", "Packing"}, {"Anna", "Delivered"}};
  EXPECT_EQ(startup_archive_states(store, cards, kNow),
            (std::vector<ArchiveState>{ArchiveState::Archived, ArchiveState::Active, ArchiveState::Archived}));
}

TEST(ArchiveFile, WritesMembersInOrderAndReadsThemBack) {
  TempEnv env;
  const auto path = archive_store_path();
  EXPECT_EQ(path, env.data_home() / "merro-win" / "archive_store.json");
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_TRUE(store.records().empty());
  store.archive("Anna", kNow);
  store.unarchive("Bob");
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
  const std::string good = R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true,
                               "manual_unarchive_override": false, "extra": 1}})";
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
  EXPECT_EQ(huge->at("Anna"), ArchiveRecord{.state = ArchiveState::Archived});
}

TEST(ArchiveFile, ABrokenFileIsReplacedByTheNextSave) {
  TempEnv env;
  const auto path = env.root() / "store" / "archive_store.json";
  write_text(path, R"({"Old": {"state": "Archived", "archived_at": null}})");
  ArchiveStore store = ArchiveStore::load(path);
  EXPECT_TRUE(store.records().empty());
  store.archive_now("Anna");  // changes nothing, still writes the file
  EXPECT_EQ(read_text(path), "{}");
}

}  // namespace
}  // namespace mw
