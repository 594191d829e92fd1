/*
 * Wraps SQLite C calls so that handles are owned and failures come back as DbError values. A
 * statement is either prepared directly or borrowed from the cache, then bound, stepped and read
 * through a ColumnReader, which keeps its first error. When the statement is destroyed, its
 * deleter either finalizes it or puts it back in its cache slot. That slot is an address inside
 * the cache, so a borrowed statement must be destroyed before the cache is.
 */
#include "service/db/sqlite.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "platform/ids.h"
#include "platform/text.h"
#include "service/db/read_only_query_bounds.h"

namespace mw::sqlite {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

// Only success is judged from rc; the error is read back from the connection, so no other call on
// it may come between the bind and this check.
std::expected<void, DbError> check_bind(Statement& s, int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(last_error(s.db()));
}

// Validation costs a pass over the text, so plain ASCII (the usual case) is
// recognised by a cheap scan first.
bool valid_utf8(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return text::is_valid_utf8(s);
  }
  return true;
}

}  // namespace

// SQLite overwrites this state on later calls, so call it directly after the failure.
DbError last_error(sqlite3* db) {
  return DbError{.kind = DbError::Kind::Sqlite, .code = sqlite3_extended_errcode(db), .message = sqlite3_errmsg(db)};
}

std::expected<Connection, DbError> open(const std::string& path, int flags, const char* vfs) {
  // Runs once per process, ahead of the first open here, because sqlite3_config is refused once
  // SQLite has been initialized. A refused setting does not fail the open.
  static const bool configured = [] {
    // A sort holds at most this many pages in memory before it spills to
    // its temporary file (SQLite's default is 250, a megabyte at 4 KiB pages,
    // per sort under way): the card walks sort two list tables side by side.
    const bool small_sorts = sqlite3_config(SQLITE_CONFIG_PMASZ, 32) == SQLITE_OK;
    // Before SQLite starts, so the read-only query's heap can be bounded.
    return install_query_heap_accounting() && small_sorts;
  }();
  (void)configured;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, vfs);
  // Owned before rc is looked at, since a failed open usually still yields a handle. It stays open
  // until the error has been read from it.
  Connection db(raw);
  if (rc != SQLITE_OK) {
    if (!raw) return std::unexpected(DbError{.code = rc, .message = sqlite3_errstr(rc)});
    return std::unexpected(last_error(raw));
  }
  return db;
}

std::expected<void, DbError> exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // Built before the free below, because it reads the text that message points to.
  DbError error{.code = sqlite3_extended_errcode(db), .message = message ? message : sqlite3_errstr(rc)};
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

std::expected<void, DbError> bind_value(Statement& s, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may be gone by the time
  // the statement is stepped.
  return check_bind(s, sqlite3_bind_text64(s.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
// Without this overload a std::string would be ambiguous between the string_view and optional
// overloads.
std::expected<void, DbError> bind_value(Statement& s, int index, const std::string& text) {
  return bind_value(s, index, std::string_view(text));
}
// Without this overload a string literal would pick the bool one, as pointer to bool is a built-in
// conversion, and bind 1.
std::expected<void, DbError> bind_value(Statement& s, int index, const char* text) {
  return bind_value(s, index, std::string_view(text));
}
std::expected<void, DbError> bind_value(Statement& s, int index, const std::optional<std::string>& text) {
  if (!text) return check_bind(s, sqlite3_bind_null(s.get(), index));
  return bind_value(s, index, std::string_view(*text));
}
std::expected<void, DbError> bind_value(Statement& s, int index, std::int64_t number) {
  return check_bind(s, sqlite3_bind_int64(s.get(), index, number));
}
std::expected<void, DbError> bind_value(Statement& s, int index, const std::optional<std::int64_t>& number) {
  if (!number) return check_bind(s, sqlite3_bind_null(s.get(), index));
  return bind_value(s, index, *number);
}
std::expected<void, DbError> bind_value(Statement& s, int index, bool flag) {
  return check_bind(s, sqlite3_bind_int(s.get(), index, flag ? 1 : 0));
}

// The length is passed along, so sql needs no terminating zero. Only the first statement in it is
// compiled.
std::expected<Statement, DbError> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(last_error(db));
  }
  return Statement(stmt);
}

void Statement::Release::operator()(sqlite3_stmt* stmt) const noexcept {
  if (slot) {
    StatementCache::give_back(slot, stmt);
  } else {
    sqlite3_finalize(stmt);
  }
}

// Slots of lent statements are null, which sqlite3_finalize ignores.
StatementCache::~StatementCache() {
  for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
}

// The first take of a text compiles it and adds a null slot, meaning lent. A second take during
// the loan finds the null and gets an uncached statement, finalized after use. Once the first is
// given back, the next take reuses it. The key is the text alone, so db must be the same
// connection on every call.
std::expected<Statement, DbError> StatementCache::take(sqlite3* db, std::string_view sql) {
  const auto found = idle_.find(sql);
  if (found != idle_.end()) {
    if (!found->second) return Statement::prepare(db, sql);
    return Statement(std::exchange(found->second, nullptr), &found->second);
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(last_error(db));
  }
  // The slot is added only after a successful prepare, so failing SQL leaves no entry behind.
  return Statement(stmt, &idle_.emplace(std::string(sql), nullptr).first->second);
}

// Reset at once: a statement left stepping would keep its read snapshot (and
// its bound copies of large texts) alive until its next use.
void StatementCache::give_back(sqlite3_stmt** slot, sqlite3_stmt* stmt) noexcept {
  sqlite3_reset(stmt);
  // A reset keeps bound values; clearing them also means that the next borrower's unbound
  // parameters read as NULL.
  sqlite3_clear_bindings(stmt);
  if (*slot) {
    sqlite3_finalize(stmt);
    return;
  }
  *slot = stmt;
}

// Stop at false: stepping again after the end makes SQLite run the statement from the start.
std::expected<bool, DbError> Statement::step() {
  const int rc = sqlite3_step(get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(last_error(db()));
}

std::expected<void, DbError> Statement::run() {
  for (;;) {
    auto more = step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
  }
}

// Checks the stored type before any read, because SQLite would silently convert: the INTEGER 5
// read as text would give "5".
bool ColumnReader::expect(int col, int type) {
  if (error_) return false;
  const int found = sqlite3_column_type(stmt_, col);
  if (found == type) return true;
  const char* name = sqlite3_column_name(stmt_, col);
  error_ = DbError{.kind = DbError::Kind::ColumnType,
                   .message = fmt::format("invalid column type {} at index {}, name {}", storage_class_name(found), col,
                                          name ? name : "?")};
  return false;
}

std::string ColumnReader::read_text(int col) {
  // The text is fetched before its size, so that the byte count belongs to the UTF-8 form. Using
  // the size also keeps embedded zero bytes.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt_, col));
  std::string_view view(bytes ? bytes : "", bytes ? size : 0);
  if (!valid_utf8(view)) {
    error_ =
        DbError{.kind = DbError::Kind::ColumnType, .message = fmt::format("invalid UTF-8 in TEXT at index {}", col)};
    return {};
  }
  return std::string(view);
}

std::string ColumnReader::text(int col) { return expect(col, SQLITE_TEXT) ? read_text(col) : std::string(); }

std::optional<std::string> ColumnReader::optional_text(int col) {
  if (error_) return std::nullopt;
  // NULL is handled before expect, which would record it as an error.
  if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
  if (!expect(col, SQLITE_TEXT)) return std::nullopt;
  return read_text(col);
}

std::string ColumnReader::text_or(int col, std::string_view null_default) {
  // After an earlier error the result is empty, not the default.
  if (error_) return {};
  if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::string(null_default);
  return text(col);
}

// NULL and other non-text values pass, leaving the verdict to the typed read that follows. The
// limit counts bytes and is inclusive: with 10, a text of 10 passes and one of 11 fails.
bool ColumnReader::within(int col, std::size_t max_bytes) {
  if (error_) return false;
  if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT ||
      static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)) <= max_bytes)
    return true;
  const char* name = sqlite3_column_name(stmt_, col);
  error_ = DbError{
      .kind = DbError::Kind::OutOfRange,
      .message = fmt::format("TEXT of more than {} bytes at index {}, name {}", max_bytes, col, name ? name : "?")};
  return false;
}

std::string ColumnReader::text(int col, std::size_t max_bytes) {
  return within(col, max_bytes) ? text(col) : std::string();
}

std::optional<std::string> ColumnReader::optional_text(int col, std::size_t max_bytes) {
  return within(col, max_bytes) ? optional_text(col) : std::nullopt;
}

std::string ColumnReader::text_or(int col, std::string_view null_default, std::size_t max_bytes) {
  return within(col, max_bytes) ? text_or(col, null_default) : std::string();
}

std::int64_t ColumnReader::int64(int col) { return expect(col, SQLITE_INTEGER) ? sqlite3_column_int64(stmt_, col) : 0; }

std::optional<std::int64_t> ColumnReader::optional_int64(int col) {
  if (error_) return std::nullopt;
  if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
  if (!expect(col, SQLITE_INTEGER)) return std::nullopt;
  return sqlite3_column_int64(stmt_, col);
}

// A refused number gives none without setting error_, so the row survives; a wrong column type
// still fails it.
std::optional<std::int64_t> ColumnReader::optional_issue_number(int col) {
  const auto number = optional_int64(col);
  if (number && !ids::is_issue_number(*number)) return std::nullopt;
  return number;
}

std::int32_t ColumnReader::int32(int col) {
  const std::int64_t value = int64(col);
  if (error_) return 0;
  // Narrowing 2147483648 would change its value, so it is reported as OutOfRange instead.
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    error_ = DbError{.kind = DbError::Kind::OutOfRange,
                     .message = fmt::format("integer {} out of range at index {}", value, col)};
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

// Going through int32 makes 2 true, while 4294967296 is an error.
bool ColumnReader::boolean(int col) { return int32(col) != 0; }

}  // namespace mw::sqlite
