// The read-only query: the keyword guard, the connection that cannot write,
// its limits, the rendering of cells, and the JSON texts of the store.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>

#include "service/db/read_only_query_bounds.h"
#include "service/db/repository.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::Rows;

constexpr const char* kOnlySelect = "Only SELECT or read-only PRAGMA queries allowed";

struct QueryCase {
  std::string sql;
  std::string error_prefix;  // empty: the query runs
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.sql; }

class ReadOnlyQuery : public test::DbTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(ReadOnlyQuery, GuardAndConnection) {
  add_card("c1");
  const auto result = repo->run_read_only_query(GetParam().sql);
  if (GetParam().error_prefix.empty()) {
    EXPECT_TRUE(result) << result.error();
  } else {
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(GetParam().error_prefix)) << result.error();
  }
  // Whatever ran, the file and the shared connection are as they were.
  EXPECT_EQ(rows("PRAGMA user_version"), (Rows{{"0"}}));
  EXPECT_EQ(rows("SELECT card_id FROM cards"), (Rows{{"c1"}}));
  EXPECT_EQ(repo->upsert_card(Card{.card_id = "c2", .recipient_id = "nobody"}).error().message,
            "FOREIGN KEY constraint failed");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOnlyQuery,
    ::testing::Values(
        QueryCase{" \n select card_id from cards \n", ""}, QueryCase{"PRAGMA table_info(cards)", ""},
        QueryCase{"pragma user_version", ""}, QueryCase{"PRAGMA journal_mode", "Prepare error: "},
        QueryCase{"SELECT * FROM pragma_table_info('cards')", ""}, QueryCase{"SELECT 1;", ""},
        QueryCase{"SELECT 1; -- nothing more", ""}, QueryCase{"", kOnlySelect}, QueryCase{" \t\u00a0\n", kOnlySelect},
        QueryCase{"PRAGMA journal_mode = WAL", kOnlySelect},
        QueryCase{"WITH x AS (SELECT 1) SELECT * FROM x", kOnlySelect}, QueryCase{"EXPLAIN SELECT 1", kOnlySelect},
        QueryCase{"/* c */ SELECT 1", kOnlySelect}, QueryCase{"VACUUM", kOnlySelect},
        QueryCase{"SELECT created_at FROM pending_edits", "Query contains disallowed keyword: CREATE"},
        QueryCase{"SELECT last_updated_at FROM cards", "Query contains disallowed keyword: UPDATE"},
        QueryCase{"SELECT 'insert'", "Query contains disallowed keyword: INSERT"},
        QueryCase{"SELECT 1 -- delete, then update", "Query contains disallowed keyword: UPDATE"},
        QueryCase{"PRAGMA foreign_keys(0)", "Prepare error: "}, QueryCase{"PRAGMA user_version(5)", "Prepare error: "},
        QueryCase{"PRAGMA query_only(0)", "Prepare error: "}, QueryCase{"PRAGMA writable_schema(1)", "Prepare error: "},
        QueryCase{"SELECT 1; VACUUM", "Prepare error: "}, QueryCase{"SELECT 1; SELECT 2", "Prepare error: "},
        QueryCase{"SELECT nothing FROM nowhere", "Prepare error: "}, QueryCase{"SELECT ?1", "Query error: "},
        QueryCase{"SELECT load_extension('libc.so.6')", "Row error: "},
        // One call of these runs as long as its arguments make it.
        QueryCase{"SELECT length(printf('%.*c',2000000000,'x'))",
                  "Prepare error: the function printf is not allowed: one call of it can run unbounded"},
        QueryCase{"SELECT FORMAT('%d', 1)", "Prepare error: the function format is not allowed"},
        QueryCase{"SELECT instr('ab', 'b')", "Prepare error: the function instr is not allowed"},
        QueryCase{"SELECT card_id FROM cards WHERE replace(card_id, 'c', '') = '1'",
                  "Prepare error: the function replace is not allowed"},
        QueryCase{"SELECT ltrim(card_id, 'c') FROM cards", "Prepare error: the function ltrim is not allowed"},
        QueryCase{"SELECT card_id FROM cards WHERE card_id LIKE 'c%' AND substr(card_id, 2) = '1'", ""}));

class Query : public test::DbTest {};

TEST_F(Query, RowsAsNamedTextsInColumnOrder) {
  auto result = repo->run_read_only_query("SELECT 1.0, 0.1, NULL AS n, x'0102' AS b, 'a' AS a, 2 AS a");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(
      *result,
      (QueryResult{{{"1.0", "1"}, {"0.1", "0.1"}, {"n", "NULL"}, {"b", "<blob 2 bytes>"}, {"a", "a"}, {"a", "2"}}}));
  EXPECT_EQ(repo->run_read_only_query("SELECT card_id FROM cards").value(), QueryResult{});
}

TEST_F(Query, RendersRealsWithoutExponentAndTextLossily) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.0", "2"},
      {"1e21", "1000000000000000000000"},
      {"1e-7", "0.0000001"},
      {"-0.0", "-0"},
      {"9e999", "inf"},
      {"-9e999", "-inf"},
      {"-42", "-42"},
      {"123.456", "123.456"},
      {"CAST(x'61ff62' AS TEXT)",
       "a\xEF\xBF\xBD"
       "b"},
  };
  for (const auto& [expr, text] : cases) {
    auto result = repo->run_read_only_query(std::string("SELECT ") + expr + " AS v");
    ASSERT_TRUE(result) << expr << ": " << result.error();
    EXPECT_EQ((*result)[0][0].second, text) << expr;
  }
}

TEST_F(Query, TimeLimitAndRowCap) {
  const std::string endless =
      "SELECT (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c)";
  EXPECT_EQ(repo->run_read_only_query(endless, {.time_limit = std::chrono::milliseconds(100)}).error(),
            "Row error: the query ran longer than 100 ms");

  const std::string four = "SELECT value FROM json_each('[1,2,3,4]')";
  EXPECT_EQ(repo->run_read_only_query(four, {.max_rows = 4}).value().size(), 4u);
  EXPECT_EQ(repo->run_read_only_query(four, {.max_rows = 3}).error(), "Row error: the result has more than 3 rows");
}

TEST_F(Query, LengthAndAnswerCapsStopLargeResults) {
  // Calls that would build 100 MB each stop at the length limit.
  EXPECT_EQ(repo->run_read_only_query("SELECT length(hex(zeroblob(50000000))) FROM json_each('[1,2,3]')").error(),
            "Row error: string or blob too big");
  EXPECT_EQ(repo->run_read_only_query("SELECT zeroblob(100000000)").error(), "Row error: string or blob too big");

  // The length limit must stay above the schema's texts, which are read too.
  const std::string three = "SELECT hex(zeroblob(50000)) AS v FROM json_each('[1,2,3]')";  // 100000 characters each
  struct Case {
    ReadOnlyQueryLimits limits;
    std::string error;
  };
  const Case cases[] = {
      {{.max_value_bytes = 200000}, ""},
      {{.max_value_bytes = 99999}, "Row error: string or blob too big"},
      {{.max_answer_bytes = 3 * 100001}, ""},  // a row's bytes: its column names and texts
      {{.max_answer_bytes = 3 * 100001 - 1}, "Row error: the result is larger than 300002 bytes"},
  };
  for (const Case& c : cases) {
    const auto result = repo->run_read_only_query(three, c.limits);
    EXPECT_EQ(result ? "" : result.error(), c.error);
  }
}

TEST_F(Query, OneLikeOrGlobCallEndsWellWithinTheTimeLimit) {
  // One call compares the pattern at each place of the text: unbounded, the
  // first of these ran for 90 s in one step, which the time limit cannot cut.
  const std::string text = "hex(zeroblob(" + std::to_string(ReadOnlyQueryLimits{}.max_value_bytes / 2 - 1) + "))";
  const auto pattern = [](int zeros, const char* any) {
    return std::string("('") + any + "' || hex(zeroblob(" + std::to_string(zeros / 2) + ")) || '1" + any + "')";
  };
  struct Case {
    std::string sql;
    std::string answer;  // the one cell, or the error
  };
  const Case cases[] = {
      {"SELECT hex(zeroblob(200000)) LIKE ('%' || hex(zeroblob(20000)) || '1%')",
       "Row error: LIKE or GLOB pattern too complex"},
      {"SELECT hex(zeroblob(200000)) GLOB ('*' || hex(zeroblob(20000)) || '1*')",
       "Row error: LIKE or GLOB pattern too complex"},
      // The longest text and the longest pattern allowed: the costliest call.
      {"SELECT " + text + " LIKE " + pattern(252, "%"), "0"},
      {"SELECT " + text + " GLOB " + pattern(252, "*"), "0"},
      {"SELECT " + text + " LIKE " + pattern(254, "%"), "Row error: LIKE or GLOB pattern too complex"},
      {"SELECT hex(zeroblob(" + std::to_string(ReadOnlyQueryLimits{}.max_value_bytes / 2 + 1) + "))",
       "Row error: string or blob too big"},
  };
  for (const Case& c : cases) {
    const auto began = std::chrono::steady_clock::now();
    const auto result = repo->run_read_only_query(c.sql);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2)) << c.sql;
    EXPECT_EQ(result ? result->at(0).at(0).second : result.error(), c.answer) << c.sql;
  }
}

TEST_F(Query, ManyCallsInOneRowStopAtTheTimeLimit) {
  // Thirty of the costliest calls in one expression: one step, fourteen
  // seconds, were the time limit looked at only between steps.
  const std::string one = "(t LIKE ('%' || hex(zeroblob(126)) || '1%'))";
  std::string sum = one;
  for (int i = 1; i < 30; ++i) sum += " + " + one;
  const std::string many = "SELECT " + sum + " FROM (SELECT hex(zeroblob(524287)) || value AS t FROM json_each('[1]'))";
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(repo->run_read_only_query(many, {.time_limit = std::chrono::milliseconds(300)}).error(),
            "Row error: the query ran longer than 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));

  // LIKE and GLOB match as SQLite's own do.
  const std::pair<const char*, const char*> cases[] = {
      {"'ABC' LIKE 'a%'", "1"},
      {"'abc' GLOB 'A*'", "0"},
      {"'abc' GLOB '[a-c]?c'", "1"},
      {"'a_c' LIKE 'a!_c' ESCAPE '!'", "1"},
      {"'abc' LIKE 'a!_c' ESCAPE '!'", "0"},
      {"'a%c' LIKE 'a\u00e9%c' ESCAPE '\u00e9'", "1"},
      {"NULL LIKE 'a'", "NULL"},
      {"'a' LIKE 'a' ESCAPE NULL", "NULL"},
      {"'a' NOT LIKE 'b'", "1"},
      {"'a' LIKE 'a' ESCAPE 'xy'", "Row error: ESCAPE expression must be a single character"},
  };
  for (const auto& [expr, answer] : cases) {
    const auto result = repo->run_read_only_query(std::string("SELECT ") + expr + " AS v");
    EXPECT_EQ(result ? result->at(0).at(0).second : result.error(), answer) << expr;
  }
}

// What SQLite's own LIKE and GLOB answer, on a connection of its own.
std::string library_answer(const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_stmt* stmt = nullptr;
  std::string answer;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    answer = std::string("Prepare error: ") + sqlite3_errmsg(db);
  } else if (sqlite3_step(stmt) != SQLITE_ROW) {
    answer = std::string("Row error: ") + sqlite3_errmsg(db);
  } else {
    answer = render_sql_value(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return answer;
}

TEST_F(Query, LikeAndGlobAnswerAsTheLibraryDoes) {
  const char* values[] = {"'abc'", "'ABC'", "'a%c'", "'a_c'", "''", "'\u00e9t\u00e9'", "x'616263'", "123", "NULL"};
  const char* patterns[] = {"'a%'",     "'%'", "'_bc'",   "'a!%c'",    "'a%%'", "'%c'", "'A*'",
                            "'[a-c]*'", "'*'", "x'6125'", "'\u00e9%'", "'12_'", "NULL"};
  const char* escapes[] = {"'!'", "'%'", "'_'", "x'C3A980'", "'\u00e9'", "NULL", "'xy'", "''"};
  int compared = 0;
  for (const char* value : values) {
    for (const char* pattern : patterns) {
      std::vector<std::string> exprs{fmt::format("{} LIKE {}", value, pattern),
                                     fmt::format("{} GLOB {}", value, pattern)};
      for (const char* escape : escapes) exprs.push_back(fmt::format("{} LIKE {} ESCAPE {}", value, pattern, escape));
      for (const std::string& expr : exprs) {
        const std::string sql = "SELECT " + expr + " AS v";
        const auto ours = repo->run_read_only_query(sql);
        EXPECT_EQ(ours ? ours->at(0).at(0).second : ours.error(), library_answer(sql)) << expr;
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 9 * 13 * 10);
}

TEST_F(Query, SortsAndSpillsStayWithinTheirBounds) {
  const auto rows_of_a_megabyte = [](int rows) {
    // A WITH inside the SELECT is bounded as any other part of it.
    return fmt::format(
        "SELECT x, zeroblob(1000000) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
        "WHERE x < {}) SELECT x FROM c) ORDER BY random()",
        rows);
  };
  constexpr std::size_t kLots = std::size_t(1) << 40;
  struct Case {
    int rows;
    ReadOnlyQueryLimits limits;
    std::string error;  // empty: all rows come back
  };
  const Case cases[] = {
      // The issue's own: 20 GB to sort, stopped at the first 64 MiB spilled.
      {20000, {}, "Row error: the query needs more than 67108864 bytes of temporary space"},
      {20, {}, ""},
      {20,
       {.max_temp_bytes = 4 * 1024 * 1024},
       "Row error: the query needs more than 4194304 bytes of temporary space"},
      // Merging what a sort spilled holds a record of each spilled run.
      {30, {.max_heap_bytes = 16 * 1024 * 1024}, "Row error: the query needs more than 16777216 bytes of memory"},
      // A sort that spills as fast as it can still stops at the time limit.
      {20000,
       {.time_limit = std::chrono::milliseconds(1), .max_temp_bytes = kLots},
       "Row error: the query ran longer than 1 ms"},
  };
  for (const Case& c : cases) {
    const auto result = repo->run_read_only_query(rows_of_a_megabyte(c.rows), c.limits);
    if (c.error.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->size(), static_cast<std::size_t>(c.rows));
      EXPECT_EQ(result->at(0).at(1).second, "<blob 1000000 bytes>");
    } else {
      EXPECT_EQ(result ? "ran to its end" : result.error(), c.error) << c.rows << " rows";
    }
  }
  EXPECT_TRUE(query_heap_accounting_installed());
}

TEST_F(Query, AWideRowIsRefusedAsAWhole) {
  // Twenty distinct cells of 1 MB each, one row: over the answer cap before
  // any of it is copied out of SQLite (SQLite's heap may hold the row here;
  // by default the heap bound stops it first).
  std::string columns;
  for (int i = 0; i < 20; ++i) {
    columns += (i ? ", " : "") + fmt::format("substr(hex(zeroblob(500000)), {}) AS c{}", i + 1, i);
  }
  EXPECT_EQ(repo->run_read_only_query("SELECT " + columns, {.max_heap_bytes = 256 * 1024 * 1024}).error(),
            "Row error: the result is larger than 16777216 bytes");
  EXPECT_EQ(repo->run_read_only_query("SELECT " + columns).error(),
            "Row error: the query needs more than 67108864 bytes of memory");
  // The issue's own: four cells of 4 MB cannot be made at all.
  EXPECT_EQ(repo->run_read_only_query("SELECT hex(zeroblob(2000000)) AS a, hex(zeroblob(2000001)) AS b").error(),
            "Row error: string or blob too big");
}

TEST_F(Query, Fts3TokenizerGivesNoAddress) {
  const QueryResult hidden = {{{"hidden", "1"}}};
  EXPECT_EQ(repo->run_read_only_query("SELECT fts3_tokenizer('simple') IS NULL AS hidden").value(), hidden);
}

TEST_F(Query, TimeLimitStopsAStatementOfSlowSteps) {
  // Each row builds a text just under the length limit: few steps, much work.
  std::string many = "[1";
  for (int i = 0; i < 5000; ++i) many += ",1";
  const std::string slow = "SELECT length(hex(zeroblob(500000 + value))) FROM json_each('" + many + "]')";
  // Run to its end it takes many seconds; the limit stops it between steps.
  const auto stopped = repo->run_read_only_query(slow, {.time_limit = std::chrono::milliseconds(50)});
  ASSERT_FALSE(stopped) << stopped->size() << " rows";
  EXPECT_EQ(stopped.error(), "Row error: the query ran longer than 50 ms");
}

TEST_F(Query, LongQueryNeverHoldsTheSharedConnection) {
  std::atomic<bool> finished = false;
  std::thread slow([&] {
    const std::string endless =
        "SELECT (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c)";
    EXPECT_FALSE(repo->run_read_only_query(endless, {.time_limit = std::chrono::seconds(3)}));
    finished = true;
  });
  // Give the query time to start, then write through the shared connection.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(repo->enqueue_pending_edit("card", "c1", "UpdateCardBody", "p"));
  EXPECT_EQ(repo->count_pending_edits().value(), 1);
  EXPECT_FALSE(finished.load());
  slow.join();
}

}  // namespace
}  // namespace mw
