#include "service/db/read_only_query.h"

#include <fmt/format.h>

#include <strings.h>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/text.h"
#include "service/db/read_only_query_bounds.h"
#include "service/db/sqlite.h"

namespace mw {
namespace {

constexpr std::array kDisallowedWords{"INSERT", "UPDATE", "DELETE", "DROP", "ALTER", "CREATE", "ATTACH", "DETACH"};

// Pragmas whose argument names a table or index and that only report.
constexpr std::array kIntrospectionPragmas{"table_info",  "table_xinfo", "table_list",      "index_info",
                                           "index_xinfo", "index_list",  "foreign_key_list"};

bool is_introspection_pragma(const char* name) {
  if (!name) return false;
  for (const char* allowed : kIntrospectionPragmas) {
    if (strcasecmp(name, allowed) == 0) return true;
  }
  return false;
}

// Built-in functions one call of which can run for as long as its arguments
// make it (a width or precision of billions, or a search or trim whose time
// grows with the product of two long texts): the time limit is looked at
// between steps only, so it cannot stop one.
constexpr std::array kUnboundedFunctions{"printf", "format", "instr", "replace", "trim", "ltrim", "rtrim", "unhex"};

bool is_unbounded_function(const char* name) {
  if (!name) return false;
  for (const char* refused : kUnboundedFunctions) {
    if (strcasecmp(name, refused) == 0) return true;
  }
  return false;
}

// What the authorizer refused, for the error text.
struct Refusal {
  std::string function;
};

// Reads and bounded functions only; a PRAGMA only to query a setting or to
// describe a table. Everything else (writes, schema changes, transactions,
// ATTACH, setting a pragma) is refused while the statement is compiled.
int authorize(void* data, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_FUNCTION:
      if (is_unbounded_function(arg2)) {
        static_cast<Refusal*>(data)->function = arg2;
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      return arg2 == nullptr || is_introspection_pragma(arg1) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_UPDATE:
      // SQLite asks this of the schema table when it prepares a table-valued
      // function (json_each, pragma_table_info). Writing the schema stays
      // impossible: the connection is read-only, query_only and defensive.
      return arg1 && (strcmp(arg1, "sqlite_master") == 0 || strcmp(arg1, "sqlite_schema") == 0) ? SQLITE_OK
                                                                                                : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

constexpr int kStepsBetweenClockChecks = 100;

int check_deadline(void* data) { return deadline_passed(*static_cast<QueryDeadline*>(data)) ? 1 : 0; }

using OwnedStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// LIKE and GLOB with a look at the time limit before each call: one
// expression may hold many calls, and the time limit is otherwise looked at
// only between steps (thirty calls of the costliest kind in one row took
// fourteen seconds). The match itself is SQLite's own built-in, run on a
// connection of its own with the same pattern length limit, so every rule of
// the library (the ESCAPE character, blobs, the build's options) holds as it
// does anywhere else.
class PatternMatcher {
 public:
  static std::expected<std::unique_ptr<PatternMatcher>, std::string> make(const ReadOnlyQueryLimits& limits,
                                                                          QueryDeadline& deadline) {
    auto plain = sqlite::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX);
    if (!plain) return std::unexpected(plain.error().message);
    sqlite3_limit(plain->get(), SQLITE_LIMIT_LENGTH, limits.max_value_bytes);
    sqlite3_limit(plain->get(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limits.max_pattern_bytes);
    auto matcher = std::unique_ptr<PatternMatcher>(new PatternMatcher(std::move(*plain), deadline));
    for (auto& [statement, sql] : {std::pair{&matcher->like_, "SELECT like(?1, ?2)"},
                                   std::pair{&matcher->like_escape_, "SELECT like(?1, ?2, ?3)"},
                                   std::pair{&matcher->glob_, "SELECT glob(?1, ?2)"}}) {
      sqlite3_stmt* compiled = nullptr;
      if (sqlite3_prepare_v2(matcher->plain_.get(), sql, -1, &compiled, nullptr) != SQLITE_OK) {
        sqlite3_finalize(compiled);
        return std::unexpected(std::string(sqlite3_errmsg(matcher->plain_.get())));
      }
      statement->reset(compiled);
    }
    return matcher;
  }

  // Overrides like() and glob() on `db` for the life of this matcher.
  void bind_to(sqlite3* db) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "like", 2, kFlags, this, &PatternMatcher::like, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, kFlags, this, &PatternMatcher::like, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "glob", 2, kFlags, this, &PatternMatcher::glob, nullptr, nullptr, nullptr);
  }

 private:
  PatternMatcher(sqlite::Connection plain, QueryDeadline& deadline) : plain_(std::move(plain)), deadline_(deadline) {}

  static void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* self = static_cast<PatternMatcher*>(sqlite3_user_data(context));
    self->match(context, argc == 3 ? self->like_escape_.get() : self->like_.get(), argc, argv);
  }
  static void glob(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* self = static_cast<PatternMatcher*>(sqlite3_user_data(context));
    self->match(context, self->glob_.get(), argc, argv);
  }

  void match(sqlite3_context* context, sqlite3_stmt* builtin, int argc, sqlite3_value** argv) {
    if (deadline_passed(deadline_)) {
      sqlite3_result_error(context, "interrupted", -1);
      return;
    }
    for (int i = 0; i < argc; ++i) sqlite3_bind_value(builtin, i + 1, argv[i]);
    const int rc = sqlite3_step(builtin);
    if (rc == SQLITE_ROW) {
      sqlite3_result_value(context, sqlite3_column_value(builtin, 0));
    } else if (rc == SQLITE_NOMEM) {
      sqlite3_result_error_nomem(context);
    } else {
      sqlite3_result_error(context, sqlite3_errmsg(plain_.get()), -1);
    }
    sqlite3_reset(builtin);
    sqlite3_clear_bindings(builtin);
  }

  sqlite::Connection plain_;
  QueryDeadline& deadline_;
  OwnedStatement like_{nullptr, &sqlite3_finalize};
  OwnedStatement like_escape_{nullptr, &sqlite3_finalize};
  OwnedStatement glob_{nullptr, &sqlite3_finalize};
};

// A wide result row is held by SQLite whole before it is handed over; this
// many columns of the longest value each bound it.
constexpr int kMaxResultColumns = 128;

// The query's connection, or SQLite's message.
std::expected<sqlite::Connection, std::string> open_read_only(const std::string& file,
                                                              const ReadOnlyQueryLimits& limits, Refusal& refusal) {
  auto db = sqlite::open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, bounded_temp_vfs_name());
  if (!db) return std::unexpected(db.error().message);
  sqlite3* raw = db->get();
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, 5000);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // fts3_tokenizer() hands out a tokenizer's address in the library.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_limit(raw, SQLITE_LIMIT_ATTACHED, 0);
  // No text or blob, stored or made while the query runs (zeroblob, hex,
  // group_concat), grows past this: one function call is one step of the
  // statement, and the time limit cannot stop it while it builds.
  sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, limits.max_value_bytes);
  // One LIKE or GLOB call compares the pattern at each place of the text:
  // with both long, that one step alone outlasts the time limit.
  sqlite3_limit(raw, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, limits.max_pattern_bytes);
  sqlite3_limit(raw, SQLITE_LIMIT_COLUMN, kMaxResultColumns);
  // A sort's helper threads would allocate outside the query's budget.
  sqlite3_limit(raw, SQLITE_LIMIT_WORKER_THREADS, 0);
  // Sorts and transient tables spill to files, which the budget counts,
  // rather than to memory the main store shares.
  if (auto set = sqlite::exec(raw, "PRAGMA query_only = ON; PRAGMA temp_store = FILE"); !set) {
    return std::unexpected(set.error().message);
  }
  sqlite3_set_authorizer(raw, authorize, &refusal);
  return std::move(*db);
}

// A text is one statement when what follows it compiles to nothing (only
// blanks, semicolons or comments).
bool only_one_statement(sqlite3* db, const char* tail, const char* end) {
  while (tail < end) {
    sqlite3_stmt* next = nullptr;
    const char* rest = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &rest);
    const bool empty = rc == SQLITE_OK && next == nullptr;
    sqlite3_finalize(next);
    if (!empty) return false;
    if (rest == tail) break;
    tail = rest;
  }
  return true;
}

// The bytes a cell's text will hold, as far as SQLite has it without
// converting the value: a text's own length; numbers and blobs render short.
std::size_t stored_text_bytes(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) != SQLITE_TEXT) return 0;
  return static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
}

std::string render_real(double value) {
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // Shortest round-trip digits in positional notation: at most ~330 chars.
  std::array<char, 512> buffer;
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (ec != std::errc()) return "NULL";
  return std::string(buffer.data(), end);
}

}  // namespace

std::expected<std::string_view, std::string> check_read_only_query_text(std::string_view sql) {
  const std::string_view trimmed = text::trim(sql);
  const std::string upper = text::to_upper(trimmed);
  const bool select = upper.starts_with("SELECT");
  const bool pragma = upper.starts_with("PRAGMA") && upper.find('=') == std::string::npos;
  if (!select && !pragma) return std::unexpected("Only SELECT or read-only PRAGMA queries allowed");
  for (const char* word : kDisallowedWords) {
    if (upper.find(word) != std::string::npos) {
      return std::unexpected(fmt::format("Query contains disallowed keyword: {}", word));
    }
  }
  return trimmed;
}

std::string render_sql_value(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return fmt::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return render_real(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      if (!bytes) return "NULL";
      return text::to_utf8_lossy(std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB:
      return fmt::format("<blob {} bytes>", sqlite3_column_bytes(stmt, column));
    default:
      return "NULL";
  }
}

std::expected<QueryResult, std::string> run_read_only_query_on_file(const std::string& database_file,
                                                                    std::string_view sql,
                                                                    const ReadOnlyQueryLimits& limits) {
  auto checked = check_read_only_query_text(sql);
  if (!checked) return std::unexpected(std::move(checked.error()));
  const std::string_view trimmed = *checked;

  // Set when the first step starts. Declared in this order so that the
  // connections close before the budget that counts them ends.
  QueryDeadline deadline;
  QueryBudget budget(limits.max_heap_bytes, limits.max_temp_bytes, deadline);
  const auto stopped = [&](std::string_view step, std::string_view message) {
    if (deadline.passed) return fmt::format("{}: the query ran longer than {} ms", step, limits.time_limit.count());
    if (budget.temp_exceeded()) {
      return fmt::format("{}: the query needs more than {} bytes of temporary space", step, limits.max_temp_bytes);
    }
    if (budget.heap_exceeded()) {
      return fmt::format("{}: the query needs more than {} bytes of memory", step, limits.max_heap_bytes);
    }
    return fmt::format("{}: {}", step, message);
  };
  auto matcher = PatternMatcher::make(limits, deadline);
  if (!matcher) return std::unexpected(stopped("Prepare error", matcher.error()));
  Refusal refusal;
  auto db = open_read_only(database_file, limits, refusal);
  if (!db) return std::unexpected(stopped("Prepare error", db.error()));
  sqlite3* raw = db->get();
  (*matcher)->bind_to(raw);

  sqlite3_stmt* compiled = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(raw, trimmed.data(), static_cast<int>(trimmed.size()), &compiled, &tail);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(compiled, &sqlite3_finalize);
  if (rc != SQLITE_OK && !refusal.function.empty()) {
    return std::unexpected(
        fmt::format("Prepare error: the function {} is not allowed: one call of it can run unbounded",
                    text::to_utf8_lossy(refusal.function)));
  }
  if (rc != SQLITE_OK) return std::unexpected(stopped("Prepare error", sqlite3_errmsg(raw)));
  if (!stmt) return std::unexpected("Prepare error: the text holds no statement");
  if (!only_one_statement(raw, tail, trimmed.data() + trimmed.size())) {
    return std::unexpected("Prepare error: only one statement may be run");
  }
  if (!sqlite3_stmt_readonly(stmt.get())) return std::unexpected("Prepare error: the statement would write");
  if (const int wanted = sqlite3_bind_parameter_count(stmt.get()); wanted > 0) {
    return std::unexpected(fmt::format("Query error: the statement expects {} parameters and none are given", wanted));
  }

  const int columns = sqlite3_column_count(stmt.get());
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt.get(), i);
    names.emplace_back(name ? text::to_utf8_lossy(name) : "?");
  }

  deadline.at = std::chrono::steady_clock::now() + limits.time_limit;
  // Often enough that no run of steps between two looks takes long.
  sqlite3_progress_handler(raw, kStepsBetweenClockChecks, check_deadline, &deadline);
  QueryResult rows;
  std::size_t held = 0;
  const auto too_large = [&] {
    return std::unexpected(fmt::format("Row error: the result is larger than {} bytes", limits.max_answer_bytes));
  };
  for (;;) {
    const int step = sqlite3_step(stmt.get());
    if (step == SQLITE_DONE) break;
    if (step != SQLITE_ROW) {
      return std::unexpected(stopped("Row error", sqlite3_errmsg(raw)));
    }
    if (rows.size() == limits.max_rows) {
      return std::unexpected(fmt::format("Row error: the result has more than {} rows", limits.max_rows));
    }
    // A wide row of long texts is refused from the sizes SQLite reports,
    // before a copy of any of its cells is made.
    std::size_t row_bytes = 0;
    for (int i = 0; i < columns; ++i)
      row_bytes += names[static_cast<size_t>(i)].size() + stored_text_bytes(stmt.get(), i);
    if (held + row_bytes > limits.max_answer_bytes) return too_large();
    QueryRow& row = rows.emplace_back();
    row.reserve(names.size());
    for (int i = 0; i < columns; ++i) {
      const std::string& name = names[static_cast<size_t>(i)];
      row.emplace_back(name, render_sql_value(stmt.get(), i));
      held += name.size() + row.back().second.size();
    }
    // Invalid UTF-8 grows as it is replaced.
    if (held > limits.max_answer_bytes) return too_large();
  }
  return rows;
}

}  // namespace mw
