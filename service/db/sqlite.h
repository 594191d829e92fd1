#pragma once
// A thin layer over the SQLite C API for the repository's own use: owned
// connections and statements, positional binding, stepping, and the strict
// column readers every record reader is built from. Nothing here locks; the
// caller holds the repository's mutex.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "service/db/db_error.h"

namespace mw::sqlite {

struct ConnectionCloser {
  void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// The connection's last error as a value.
DbError last_error(sqlite3* db);

// Opens `path` with `flags` (through the VFS named `vfs`, or the default);
// a failed open closes the handle SQLite returns.
std::expected<Connection, DbError> open(const std::string& path, int flags, const char* vfs = nullptr);

// Runs one or more statements that take no parameters and return no rows of
// interest.
std::expected<void, DbError> exec(sqlite3* db, const char* sql);

// A value bound to a positional parameter.
class Statement;
std::expected<void, DbError> bind_value(Statement& s, int index, std::string_view text);
std::expected<void, DbError> bind_value(Statement& s, int index, const std::string& text);
std::expected<void, DbError> bind_value(Statement& s, int index, const char* text);
std::expected<void, DbError> bind_value(Statement& s, int index, const std::optional<std::string>& text);
std::expected<void, DbError> bind_value(Statement& s, int index, std::int64_t number);
std::expected<void, DbError> bind_value(Statement& s, int index, const std::optional<std::int64_t>& number);
std::expected<void, DbError> bind_value(Statement& s, int index, bool flag);

// Reads the columns of the current row with the conversion rules of the
// record fields. The first failing column is remembered and every later read
// returns an empty value, so a reader can fill a whole record with designated
// initializers and look at error() once.
class ColumnReader {
 public:
  explicit ColumnReader(sqlite3_stmt* stmt) : stmt_(stmt) {}

  std::string text(int col);                                    // TEXT only
  std::optional<std::string> optional_text(int col);            // NULL or TEXT
  std::string text_or(int col, std::string_view null_default);  // NULL gives the default
  // The same, and a text over `max_bytes` fails the row before it is copied.
  std::string text(int col, std::size_t max_bytes);
  std::optional<std::string> optional_text(int col, std::size_t max_bytes);
  std::string text_or(int col, std::string_view null_default, std::size_t max_bytes);
  std::int64_t int64(int col);                          // INTEGER only
  std::optional<std::int64_t> optional_int64(int col);  // NULL or INTEGER
  // An issue number: NULL or INTEGER, none for one the one issue-number
  // check refuses (0 or below), since no issue has that number.
  std::optional<std::int64_t> optional_issue_number(int col);
  std::int32_t int32(int col);  // INTEGER within 32 bits
  bool boolean(int col);        // as int32, non-zero is true
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

  const std::optional<DbError>& error() const { return error_; }

 private:
  bool expect(int col, int type);
  // Fails the row when the column holds a text over `max_bytes`, measured
  // before any of it is copied.
  bool within(int col, std::size_t max_bytes);
  std::string read_text(int col);
  sqlite3_stmt* stmt_;
  std::optional<DbError> error_;
};

class StatementCache;

// One prepared statement, finalized when destroyed, or handed back to the
// cache it came from.
class Statement {
 public:
  static std::expected<Statement, DbError> prepare(sqlite3* db, std::string_view sql);

  sqlite3_stmt* get() const { return stmt_.get(); }
  sqlite3* db() const { return sqlite3_db_handle(stmt_.get()); }

  // Binds ?1, ?2, ... in order.
  template <class... Args>
  std::expected<void, DbError> bind(const Args&... args) {
    sqlite3_reset(get());
    std::expected<void, DbError> result;
    int index = 0;
    ((result = result ? bind_value(*this, ++index, args) : result), ...);
    return result;
  }

  // Steps once: true for a row, false when done.
  std::expected<bool, DbError> step();

  // Runs the statement to its end.
  std::expected<void, DbError> run();

  // Calls `on_row(ColumnReader&)` for every row; a reader error ends the run.
  template <class F>
  std::expected<void, DbError> for_each_row(F&& on_row) {
    for (;;) {
      auto more = step();
      if (!more) return std::unexpected(std::move(more.error()));
      if (!*more) return {};
      ColumnReader row(get());
      on_row(row);
      if (row.error()) return std::unexpected(*row.error());
    }
  }

  // Every row read with `read` (ColumnReader& -> T); no partial list on
  // error. `expected_rows` only sizes the list up front.
  template <class Read>
  auto collect(Read&& read, std::size_t expected_rows = 0)
      -> std::expected<std::vector<decltype(read(std::declval<ColumnReader&>()))>, DbError> {
    std::vector<decltype(read(std::declval<ColumnReader&>()))> rows;
    rows.reserve(expected_rows);
    auto done = for_each_row([&](ColumnReader& row) { rows.push_back(read(row)); });
    if (!done) return std::unexpected(std::move(done.error()));
    return rows;
  }

  // The first row read with `read`, or none.
  template <class Read>
  auto first(Read&& read) -> std::expected<std::optional<decltype(read(std::declval<ColumnReader&>()))>, DbError> {
    auto more = step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::nullopt;
    ColumnReader row(get());
    auto value = read(row);
    if (row.error()) return std::unexpected(*row.error());
    return value;
  }

 private:
  friend class StatementCache;
  // A cached statement goes back to its cache slot, found once when it was
  // lent: looking it up again by text would hash the whole SQL on every use.
  struct Release {
    sqlite3_stmt** slot = nullptr;
    void operator()(sqlite3_stmt* stmt) const noexcept;
  };
  explicit Statement(sqlite3_stmt* stmt, sqlite3_stmt** slot = nullptr) : stmt_(stmt, Release{slot}) {}
  std::unique_ptr<sqlite3_stmt, Release> stmt_;
};

// The statements prepared on one connection, kept for reuse: the repository
// runs a fixed set of statements, and preparing one costs more than running
// it. A statement is lent to one user at a time; whoever asks for the same
// text while it is out gets one of their own. Nothing here locks; the
// repository's mutex guards it.
class StatementCache {
 public:
  StatementCache() = default;
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  std::expected<Statement, DbError> take(sqlite3* db, std::string_view sql);

 private:
  friend class Statement;
  static void give_back(sqlite3_stmt** slot, sqlite3_stmt* stmt) noexcept;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  // By SQL text; null while the statement is lent out. Nodes never move, so
  // a lent statement keeps the address of its slot.
  std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle_;
};

// The repository's connection with its statement cache, as its operations
// use it; it stands in for the bare handle wherever one is wanted.
struct Db {
  sqlite3* handle;
  StatementCache* statements;
  operator sqlite3*() const { return handle; }
};

inline std::expected<Statement, DbError> prepare(sqlite3* db, std::string_view sql) {
  return Statement::prepare(db, sql);
}
inline std::expected<Statement, DbError> prepare(Db db, std::string_view sql) {
  return db.statements->take(db.handle, sql);
}

// Prepares `sql` with `args` bound to ?1, ?2, ... `Handle` is a bare
// connection or a `Db`, whose statements are reused.
template <class Handle, class... Args>
std::expected<Statement, DbError> prepare_bound(Handle db, std::string_view sql, const Args&... args) {
  auto stmt = prepare(db, sql);
  if (!stmt) return stmt;
  if (auto bound = stmt->bind(args...); !bound) return std::unexpected(std::move(bound.error()));
  return stmt;
}

// Prepares `sql`, binds `args` and runs it to its end.
template <class Handle, class... Args>
std::expected<void, DbError> run(Handle db, std::string_view sql, const Args&... args) {
  auto stmt = prepare_bound(db, sql, args...);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return stmt->run();
}

// Every row read with `read`; no partial list on error.
template <class Handle, class Read, class... Args>
auto query_all(Handle db, std::string_view sql, Read&& read, const Args&... args)
    -> decltype(std::declval<Statement&>().collect(read)) {
  auto stmt = prepare_bound(db, sql, args...);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return stmt->collect(read);
}

// The first row read with `read`, if any.
template <class Handle, class Read, class... Args>
auto query_first(Handle db, std::string_view sql, Read&& read, const Args&... args)
    -> decltype(std::declval<Statement&>().first(read)) {
  auto stmt = prepare_bound(db, sql, args...);
  if (!stmt) return std::unexpected(std::move(stmt.error()));
  return stmt->first(read);
}

// Runs a query whose one row holds one COUNT(*) value.
template <class Handle, class... Args>
std::expected<std::int64_t, DbError> count(Handle db, std::string_view sql, const Args&... args) {
  auto row = query_first(
      db, sql, [](ColumnReader& r) { return r.int64(0); }, args...);
  if (!row) return std::unexpected(std::move(row.error()));
  return row->value_or(0);
}

// Runs `body` (-> std::expected<T, DbError>) so that its statements take
// effect together or not at all: in a transaction of its own, begun
// IMMEDIATE so the write lock is waited for up front rather than refused
// half-way, or, when the caller has a transaction open, in a savepoint inside
// it. The first error undoes the statements and is returned.
template <class F>
auto all_or_nothing(Db db, F&& body) -> decltype(body()) {
  const bool own = sqlite3_get_autocommit(db) != 0;
  if (auto begun = run(db, own ? "BEGIN IMMEDIATE" : "SAVEPOINT operation"); !begun) {
    return std::unexpected(std::move(begun.error()));
  }
  auto result = body();
  if (result) {
    auto done = run(db, own ? "COMMIT" : "RELEASE operation");
    if (done) return result;
    result = std::unexpected(std::move(done.error()));
  }
  if (own) {
    (void)run(db, "ROLLBACK");
  } else if (run(db, "ROLLBACK TO operation")) {
    (void)run(db, "RELEASE operation");
  }
  return result;
}

// The same for a body that runs `statements` statements: one statement is
// all or nothing by itself, so it runs without the savepoint, whose cost is
// more than its own in a step that writes thousands of rows.
template <class F>
auto all_or_nothing(Db db, std::size_t statements, F&& body) -> decltype(body()) {
  if (statements <= 1) return body();
  return all_or_nothing(db, std::forward<F>(body));
}

// Runs `body` (-> std::expected<T, DbError>) on one snapshot of the file, so
// its reads never mix states from before and after another connection's write.
template <class F>
auto one_snapshot(Db db, F&& body) -> decltype(body()) {
  if (!sqlite3_get_autocommit(db)) return body();
  if (auto begun = run(db, "BEGIN"); !begun) return std::unexpected(std::move(begun.error()));
  auto result = body();
  if (!run(db, "COMMIT")) (void)run(db, "ROLLBACK");
  return result;
}

}  // namespace mw::sqlite
