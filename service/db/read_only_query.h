#pragma once
// The developer tools' read-only SQL query: a keyword guard on the text, then
// the query itself on a connection of its own that cannot write, with a time
// limit and a row cap. Runs on the debug bridge's thread and never holds the
// shared connection's mutex.

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mw {

// One result row: (column name, value text) pairs in column order; two
// columns of the same name give two pairs.
using QueryRow = std::vector<std::pair<std::string, std::string>>;
using QueryResult = std::vector<QueryRow>;

// How long a query may run, how many rows it may return, how long one text
// or blob may grow while it runs, how long a LIKE or GLOB pattern may be and
// how many bytes its answer may hold before it is stopped with an error;
// protects the bridge thread, memory and disk. The time limit is looked at between
// steps and before each LIKE or GLOB call, never during one, so the value
// and pattern lengths bound what one call can cost: a LIKE or GLOB call's
// time grows with their product (1 MiB by 256 bytes is a fraction of a
// second).
struct ReadOnlyQueryLimits {
  std::chrono::milliseconds time_limit{5000};
  std::size_t max_rows = 10000;
  int max_value_bytes = 1024 * 1024;
  int max_pattern_bytes = 256;
  std::size_t max_answer_bytes = 16 * 1024 * 1024;
  // What SQLite may allocate for the query (its connections, page caches
  // and in-memory sorts) and what its temporary files may hold (spilled
  // sorts, transient tables); the time limit is looked at on each read and
  // write of those files too, so it holds inside a sort.
  std::size_t max_heap_bytes = 64 * 1024 * 1024;
  std::size_t max_temp_bytes = 64 * 1024 * 1024;
};

// The guard: the trimmed text when it may be run, else the error text
// ("Only SELECT or read-only PRAGMA queries allowed", "Query contains
// disallowed keyword: {}"). It is a first filter only; the connection the
// query runs on is what keeps it from writing, and its bounds are what keep
// it small: a WITH is refused at the start as any text not a SELECT is, but
// one inside a SELECT (a recursive one too) runs within the same time,
// memory, temporary-space and row bounds as the rest of it, so nothing
// relies on where the words of a query stand.
std::expected<std::string_view, std::string> check_read_only_query_text(std::string_view sql);

// Opens `database_file` read-only and runs `sql` there after the guard,
// gathering its rows; the answer's size is what the rows hold (names and
// texts). The main connection must already exist (a WAL file needs its -shm
// file). Built-ins one call of which can run unbounded (printf, format,
// instr, replace, trim) are refused when it is compiled.
std::expected<QueryResult, std::string> run_read_only_query_on_file(const std::string& database_file,
                                                                    std::string_view sql,
                                                                    const ReadOnlyQueryLimits& limits = {});

// The cell at `column` of the statement's current row as text: "NULL", a decimal integer, the shortest real
// without exponent, UTF-8 text (invalid bytes replaced by U+FFFD), or
// "<blob N bytes>".
std::string render_sql_value(sqlite3_stmt* stmt, int column);

}  // namespace mw
