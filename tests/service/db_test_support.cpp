/*
 * Arranges and inspects test databases through short-lived SQLite connections, each opened for one
 * helper call and closed when that call returns. The fixture points the repository at a file under
 * its temporary root, and the raw helpers open the same file beside it. The helpers report
 * failures with ADD_FAILURE, so a test carries on after one.
 */
#include "tests/service/db_test_support.h"

#include "service/db/read_only_query.h"

namespace mw::test {

namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

std::unique_ptr<sqlite3, Closer> raw_open(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  // SQLite usually hands back a handle even when opening fails. It supplies the message here and
  // still goes to the closer below.
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) ADD_FAILURE() << "open " << file << ": " << sqlite3_errmsg(db);
  return std::unique_ptr<sqlite3, Closer>(db);
}

}  // namespace

void raw_exec(const std::filesystem::path& file, const std::string& sql) {
  auto db = raw_open(file);
  char* error = nullptr;
  if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << (error ? error : "?");
  }
  // Still null when the statements succeeded, which sqlite3_free accepts.
  sqlite3_free(error);
}

Rows raw_rows(const std::filesystem::path& file, const std::string& sql) {
  auto db = raw_open(file);
  sqlite3_stmt* stmt = nullptr;
  Rows rows;
  if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db.get());
    return rows;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(render_sql_value(stmt, i));
  }
  sqlite3_finalize(stmt);
  return rows;
}

void DbTest::SetUp() {
  path = env.root() / "merrowin.db";
  auto opened = SqliteRepository::open(path);
  // Stops the fixture before a failed result is dereferenced.
  ASSERT_TRUE(opened) << opened.error().message;
  repo = *opened;
}

void DbTest::add_recipient(const std::string& id) {
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = id}));
}

void DbTest::add_card(const std::string& id, std::vector<Note> notes) {
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = id, .notes = std::move(notes)}));
}

void DbTest::add_product(const std::string& id, const std::string& name) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = id, .name = name}));
}

}  // namespace mw::test
