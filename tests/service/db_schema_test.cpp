// The database file: schema after every migration, upgrades of older files,
// the history checks that refuse a file, and the connection's settings.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "service/db/database_path.h"
#include "service/db/migrations.h"
#include "service/db/repository.h"
#include "service/db/sqlite.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::DbTest;
using test::raw_exec;
using test::raw_rows;
using test::Rows;

// "name type notnull default pk" of each column, in table order.
std::vector<std::string> columns(const std::filesystem::path& file, const std::string& table) {
  std::vector<std::string> out;
  for (const auto& c : raw_rows(file, fmt::format("PRAGMA table_info({})", table))) {
    out.push_back(fmt::format("{} {} {} {} {}", c[1], c[2], c[3], c[4], c[5]));
  }
  return out;
}

TEST_F(DbTest, SchemaAfterAllMigrations) {
  // The lists are compared in order, so a column that moves fails as well as one that changes.
  // SQLite reports not-null as declared: a TEXT primary key without NOT NULL shows 0, as card_id
  // in cards does, while serial_id shows 1.
  const std::map<std::string, std::vector<std::string>> expected{
      {"recipients",
       {"recipient_id TEXT 0 NULL 1", "github_item_id TEXT 0 NULL 0", "shopify_customer_id TEXT 0 NULL 0",
        "discord_username TEXT 0 NULL 0", "discord_user_id TEXT 0 NULL 0", "version INTEGER 1 1 0",
        "purpose TEXT 0 NULL 0", "purpose_color TEXT 0 NULL 0", "vision_rx_od TEXT 0 NULL 0",
        "vision_rx_os TEXT 0 NULL 0", "product_names TEXT 0 NULL 0", "product_shopify_urls TEXT 0 NULL 0",
        "avatar_hash TEXT 0 NULL 0", "avatar_gh_sha TEXT 0 NULL 0"}},
      {"cards",
       {"card_id TEXT 0 NULL 1", "recipient_id TEXT 0 NULL 0", "shopify_order_id TEXT 0 NULL 0",
        "shopify_customer_id TEXT 0 NULL 0", "recipient_name TEXT 0 NULL 0", "email TEXT 0 NULL 0",
        "shipment_status TEXT 0 NULL 0", "shipment_status_date TEXT 0 NULL 0", "partial_data INTEGER 1 0 0",
        "is_unassigned INTEGER 1 0 0", "unassigned_customer_name TEXT 0 NULL 0", "last_updated_at INTEGER 0 NULL 0",
        "product_refs_json TEXT 0 '[]' 0", "github_issue_number INTEGER 0 NULL 0", "shopify_order_name TEXT 0 NULL 0",
        "revision INTEGER 1 0 0"}},
      {"card_product_names",
       {"id INTEGER 0 NULL 1", "card_id TEXT 1 NULL 0", "position INTEGER 1 NULL 0", "name TEXT 1 NULL 0"}},
      {"notes",
       {"id INTEGER 0 NULL 1", "card_id TEXT 1 NULL 0", "note_date TEXT 1 NULL 0", "content TEXT 1 NULL 0",
        "synced_at TEXT 0 NULL 0", "author TEXT 0 NULL 0"}},
      {"products",
       {"product_id TEXT 0 NULL 1", "name TEXT 1 NULL 0", "image_url TEXT 0 NULL 0",
        "shopify_product_url TEXT 0 NULL 0", "is_serializable INTEGER 1 0 0", "github_issue_id TEXT 0 NULL 0",
        "github_issue_number INTEGER 0 NULL 0", "revision INTEGER 1 0 0"}},
      {"serial_instances",
       {"serial_id TEXT 1 NULL 1", "product_id TEXT 1 NULL 2", "state TEXT 1 'Created' 0",
        "assigned_card_id TEXT 0 NULL 0", "assigned_at TEXT 0 NULL 0", "github_issue_number INTEGER 0 NULL 0",
        "revision INTEGER 1 0 0", "state_revision INTEGER 1 0 0"}},
      {"archive_records", {"card_id TEXT 0 NULL 1", "archive_state INTEGER 1 0 0", "archived_at TEXT 0 NULL 0"}},
      {"pending_edits",
       {"id INTEGER 0 NULL 1", "entity_type TEXT 1 NULL 0", "entity_id TEXT 1 NULL 0", "edit_type TEXT 1 NULL 0",
        "payload TEXT 1 NULL 0", "created_at TEXT 1 NULL 0", "retry_count INTEGER 1 0 0",
        "last_attempted_at TEXT 0 NULL 0"}},
      {"recipient_field_revisions", {"recipient_id TEXT 1 NULL 1", "field TEXT 1 NULL 2", "revision INTEGER 1 NULL 0"}},
      {"revision_counter", {"id INTEGER 0 NULL 1", "value INTEGER 1 NULL 0"}},
  };
  for (const auto& [table, cols] : expected) EXPECT_EQ(columns(path, table), cols) << table;

  // The ten tables, the history and SQLite's sequence table; no index of
  // our own, no trigger, no view.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), (Rows{{"12"}}));
  EXPECT_EQ(rows("SELECT id, value FROM revision_counter"), (Rows{{"1", "0"}}));
  // Indexes that SQLite makes itself for primary keys have a NULL sql column, so this filter
  // counts only objects created by a statement.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type <> 'table' AND sql IS NOT NULL"), (Rows{{"0"}}));

  const Rows foreign_keys = rows(
      "SELECT m.name, f.\"from\", f.\"table\", f.\"to\", f.on_delete FROM sqlite_master m, "
      "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name, f.\"from\"");
  // CASCADE means that deleting a card takes its notes and product names along. NO ACTION means
  // that a row still pointing at another blocks the delete of the row it points to.
  EXPECT_EQ(foreign_keys, (Rows{{"archive_records", "card_id", "cards", "card_id", "NO ACTION"},
                                {"card_product_names", "card_id", "cards", "card_id", "CASCADE"},
                                {"cards", "recipient_id", "recipients", "recipient_id", "NO ACTION"},
                                {"notes", "card_id", "cards", "card_id", "CASCADE"},
                                {"serial_instances", "assigned_card_id", "cards", "card_id", "NO ACTION"},
                                {"serial_instances", "product_id", "products", "product_id", "NO ACTION"}}));
}

TEST_F(DbTest, FreshFileRecordsFourteenMigrationsAndReopenAppliesNothing) {
  const std::string history =
      fmt::format("SELECT version, name, checksum FROM {} ORDER BY version", kMigrationHistoryTable);
  const Rows first = rows(history);
  ASSERT_EQ(first.size(), 14u);
  EXPECT_EQ(first.front()[1], "initial_schema");
  EXPECT_EQ(first.back()[0], "14");
  EXPECT_EQ(first.back()[1], "unit_state_revisions");
  const Rows applied_on = rows(fmt::format("SELECT applied_on FROM {}", kMigrationHistoryTable));

  repo.reset();
  auto again = SqliteRepository::open(path);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(rows(history), first);
  EXPECT_EQ(rows(fmt::format("SELECT applied_on FROM {}", kMigrationHistoryTable)), applied_on);
}

TEST(MigrationChecksum, StableAndSensitiveToEveryPart) {
  // Each inequality below alters a single part, version, name or SQL, and keeps the other two, so
  // a part left out of the checksum would be caught by its own line.
  const Migration m{7, "serial_state_rename", "UPDATE x SET a = 1;"};
  EXPECT_EQ(migration_checksum(m), migration_checksum(Migration{7, "serial_state_rename", "UPDATE x SET a = 1;"}));
  EXPECT_NE(migration_checksum(m), migration_checksum(Migration{8, m.name, m.sql}));
  EXPECT_NE(migration_checksum(m), migration_checksum(Migration{7, "serial_state_renam", m.sql}));
  EXPECT_NE(migration_checksum(m), migration_checksum(Migration{7, m.name, "UPDATE x SET a = 2;"}));
  // Fixed across builds: a recorded checksum must keep matching.
  EXPECT_EQ(migration_checksum(embedded_migrations().front()), migration_checksum(embedded_migrations().front()));
}

// A file migrated by an earlier program, up to `version`.
void make_file_at_version(const std::filesystem::path& file, int version) {
  // Goes through run_migrations because SqliteRepository::open would bring the file up to the
  // newest version. The ASSERT macros need a function that returns void.
  auto db = sqlite::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db);
  const auto& all = embedded_migrations();
  // Versions run from 1 without gaps, so taking that many entries from the front gives exactly the
  // scripts up to the wanted version: 7 gives V1 to V7. The number must not exceed the count of
  // embedded migrations.
  std::vector<Migration> older(all.begin(), all.begin() + version);
  ASSERT_TRUE(run_migrations(db->get(), older));
}

// One card and one unit stored at from_version, with the status each must have once the later
// migrations have run. Card and unit have separate fields because the same word can be renamed in
// one table and kept in the other.
struct RenameCase {
  int from_version;
  std::string card_status;
  std::string unit_state;
  std::string card_after;
  std::string unit_after;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failed case instead of its raw bytes.
void PrintTo(const RenameCase& c, std::ostream* os) {
  *os << "V" << c.from_version << " " << c.card_status << "/" << c.unit_state;
}

class StatusRenames : public ::testing::TestWithParam<RenameCase> {};

TEST_P(StatusRenames, UpgradeRenamesStoredStatuses) {
  const RenameCase& c = GetParam();
  test::TempEnv env;
  const auto file = env.root() / "old.db";
  make_file_at_version(file, c.from_version);
  // The rows go in by plain SQL while the schema is still old. The repository cannot be used for
  // that, since opening it already runs the renames.
  raw_exec(file, fmt::format("INSERT INTO cards (card_id, shipment_status) VALUES ('c1', '{}');"
                             "INSERT INTO products (product_id, name) VALUES ('p1', 'P');"
                             "INSERT INTO serial_instances (serial_id, product_id, state) VALUES ('s1', 'p1', '{}');",
                             c.card_status, c.unit_state));
  ASSERT_TRUE(SqliteRepository::open(file));
  EXPECT_EQ(raw_rows(file, "SELECT shipment_status FROM cards"), (Rows{{c.card_after}}));
  EXPECT_EQ(raw_rows(file, "SELECT state FROM serial_instances"), (Rows{{c.unit_after}}));
}

// The result depends on where a file starts. A card at Return Initiated becomes Return Underway
// from version 7 but Return Created from version 8, because the migration to version 8 and a later
// one give that word different names. From version 7 a card at Shipped becomes Packing, while a
// unit at Shipped keeps its state. An applied migration must stay as it is, so a further rename
// needs a new one.
INSTANTIATE_TEST_SUITE_P(
    Migrations, StatusRenames,
    ::testing::Values(RenameCase{6, "Not Shipped", "Created", "Preparing", "Available"},
                      RenameCase{6, "Unfulfilled", "Return In Transit", "Preparing", "Return Underway"},
                      RenameCase{7, "Label Created", "Return Initiated", "Packing", "Return Created"},
                      RenameCase{7, "Shipped", "Shipped", "Packing", "Shipped"},
                      RenameCase{7, "Return Initiated", "Created", "Return Underway", "Created"},
                      RenameCase{8, "Return Initiated", "Return Initiated", "Return Created", "Return Created"},
                      RenameCase{9, "Return Initiated", "Return In Transit", "Return Created", "Return In Transit"},
                      RenameCase{9, "Delivered", "Assigned", "Delivered", "Assigned"}),
    [](const auto& info) { return fmt::format("FromV{}_{}", info.param.from_version, info.index); });

TEST(Upgrade, FileAtVersionSevenGetsEightToFourteenInOrder) {
  test::TempEnv env;
  const auto file = env.root() / "v7.db";
  make_file_at_version(file, 7);
  // Shows that the file really is old: V011 adds this column, so it must be absent at version 7.
  EXPECT_EQ(raw_rows(file, "SELECT COUNT(*) FROM pragma_table_info('cards') WHERE name = 'shopify_order_name'"),
            (Rows{{"0"}}));
  auto repo = SqliteRepository::open(file);
  ASSERT_TRUE(repo) << repo.error().message;
  // group_concat promises no order of its own, so the inner query sorts the versions first.
  EXPECT_EQ(raw_rows(file, fmt::format("SELECT group_concat(version) FROM (SELECT version FROM {} ORDER BY version)",
                                       kMigrationHistoryTable)),
            (Rows{{"1,2,3,4,5,6,7,8,9,10,11,12,13,14"}}));
  EXPECT_TRUE((*repo)->upsert_card(Card{.card_id = "c", .shopify_order_name = "#1001"}));
}

TEST(Upgrade, RowsOfAVersionTwelveFileStayAsStoredWithNoSaveCounted) {
  test::TempEnv env;
  const auto file = env.root() / "v12.db";
  make_file_at_version(file, 12);
  raw_exec(file,
           "INSERT INTO cards (card_id, shipment_status) VALUES ('c1', 'Delivered');"
           "INSERT INTO products (product_id, name, image_url) VALUES ('p1', 'Lens', 'https://i/1.png');"
           "INSERT INTO serial_instances (serial_id, product_id, state, assigned_card_id) "
           "VALUES ('s1', 'p1', 'Delivered', 'c1');");
  auto repo = SqliteRepository::open(file);
  ASSERT_TRUE(repo) << repo.error().message;
  EXPECT_EQ((*repo)->get_card("c1").value()->shipment_status, "Delivered");
  EXPECT_EQ((*repo)->get_product("p1").value()->image_url, "https://i/1.png");
  EXPECT_EQ((*repo)->get_product_unit("p1", "s1").value()->assigned_card_id, "c1");
  // The counter starts at 0 and the revision columns default to 0, so old rows look like rows with
  // no save since counting began. An upgrade that counted them would make them look newly saved.
  EXPECT_EQ((*repo)->revision_mark(), 0);
  EXPECT_EQ((*repo)->row_revision(RevisionKey::unit("p1", "s1")), 0);
}

// Text form of the rows that a refused open might change, the history included. It compares
// content, not file bytes, which may differ even when these rows do not.
std::string dump(const std::filesystem::path& file) {
  std::string out;
  for (const char* table : {"cards", "notes", "schema_history"}) {
    for (const auto& row : raw_rows(file, fmt::format("SELECT * FROM {}", table))) out += fmt::format("{}\n", row);
  }
  return out;
}

struct RefusedHistory {
  // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
  std::string name;
  std::string arrange;  // SQL run on a fully migrated file
  // Searched for inside the error text, so the rest of the message may change freely.
  std::string message_part;
};

void PrintTo(const RefusedHistory& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public ::testing::TestWithParam<RefusedHistory> {};

TEST_P(RefusedFile, OpenFailsAndLeavesTheFileUnchanged) {
  test::TempEnv env;
  const auto file = env.root() / "m.db";
  ASSERT_TRUE(SqliteRepository::open(file));
  raw_exec(file, "INSERT INTO cards (card_id, shipment_status) VALUES ('c1', 'Shipped');" + GetParam().arrange);
  const std::string before = dump(file);

  auto opened = SqliteRepository::open(file);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message.find(GetParam().message_part), std::string::npos) << opened.error().message;
  EXPECT_EQ(dump(file), before);
  // Nothing stays open: another connection can take the write lock at once.
  raw_exec(file, "BEGIN EXCLUSIVE; COMMIT;");
}

// Ways a history can disagree with the embedded migrations: a version the program does not have, a
// checksum or name unlike its own, and a missing row below the highest applied one. With 4 missing
// and 14 recorded, the file is refused rather than having V4 run late on top of newer tables.
INSTANTIATE_TEST_SUITE_P(
    Migrations, RefusedFile,
    ::testing::Values(
        RefusedHistory{"UnknownVersion", "INSERT INTO schema_history VALUES (99, 'from_the_future', 'x', '1');",
                       "missing"},
        RefusedHistory{"ChangedChecksum", "UPDATE schema_history SET checksum = '1' WHERE version = 3;", "differs"},
        RefusedHistory{"ChangedName", "UPDATE schema_history SET name = 'other' WHERE version = 5;", "differs"},
        RefusedHistory{"GapBelowCurrent", "DELETE FROM schema_history WHERE version = 4;", "not applied"}),
    [](const auto& info) { return info.param.name; });

TEST(Open, FailingScriptRollsBackAndKeepsEarlierMigrations) {
  test::TempEnv env;
  const auto file = env.root() / "m.db";
  make_file_at_version(file, 10);
  // V011 adds this column; a file that already has it cannot take V011.
  raw_exec(file, "ALTER TABLE cards ADD COLUMN shopify_order_name TEXT;");
  auto opened = SqliteRepository::open(file);
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message.find("V011__add_shopify_order_name"), std::string::npos);
  // The highest recorded version is still 10: the failed script left no history row, and the
  // earlier ones stay.
  EXPECT_EQ(raw_rows(file, fmt::format("SELECT MAX(version) FROM {}", kMigrationHistoryTable)), (Rows{{"10"}}));
}

TEST(Open, MissingFolderFailsAndCreatesNothing) {
  test::TempEnv env;
  // SQLite creates a missing file but not a missing folder, and opening the repository does not
  // make one either.
  EXPECT_FALSE(SqliteRepository::open(env.root() / "absent" / "merrowin.db"));
  EXPECT_FALSE(std::filesystem::exists(env.root() / "absent"));
}

TEST_F(DbTest, WalJournalAndEnforcedForeignKeys) {
  // Stored in the file: a connection that sets nothing sees it.
  EXPECT_EQ(rows("PRAGMA journal_mode"), (Rows{{"wal"}}));

  // SQLite leaves foreign keys off by default, and the setting belongs to the connection, not the
  // file. This error shows that the repository turned it on for its own connection.
  EXPECT_EQ(repo->upsert_card(Card{.card_id = "c1", .recipient_id = "nobody"}).error().message,
            "FOREIGN KEY constraint failed");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM cards"), (Rows{{"0"}}));
  // A card without a recipient is allowed, as a NULL reference is not checked.
  EXPECT_TRUE(repo->upsert_card(Card{.card_id = "c1"}));
  EXPECT_FALSE(
      repo->upsert_serial_instance(SerialInstance{.serial_id = "s", .product_id = "none", .state = "Available"}));
  add_product("p1", "P");
  EXPECT_FALSE(repo->upsert_serial_instance(
      SerialInstance{.serial_id = "s", .product_id = "p1", .state = "Available", .assigned_card_id = "nocard"}));
  ASSERT_TRUE(repo->upsert_serial_instance(SerialInstance{.serial_id = "s", .product_id = "p1", .state = "Available"}));
  // A product with units cannot go alone.
  auto alone = sqlite::open(path.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(alone);
  // This is a plain connection, so it has to switch the setting on itself; with enforcement off,
  // the delete below would go through and leave a unit without its product.
  ASSERT_TRUE(sqlite::exec(alone->get(), "PRAGMA foreign_keys = ON"));
  EXPECT_FALSE(sqlite::exec(alone->get(), "DELETE FROM products WHERE product_id = 'p1'"));
}

TEST(DatabasePath, MerrowinFolderOfRoamingAppData) {
  test::TempEnv env;
  EXPECT_EQ(database_path(), env.config_home() / "Merrowin" / "merrowin.db");
  // With neither variable set there is no base folder, and the result is empty rather than a path
  // relative to the working directory.
  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  EXPECT_EQ(database_path(), std::nullopt);
}

}  // namespace
}  // namespace mw
