#pragma once
// The error value of every local-store operation: SQLite's failure (its
// extended result code and message) or a stored value that breaks the rule of
// the record field it is read into.

#include <string>

namespace mw {

struct DbError {
  enum class Kind {
    Sqlite,      // a statement, the connection or a migration failed
    ColumnType,  // a stored value of the wrong storage class, or invalid UTF-8
    OutOfRange,  // an integer outside the field's range
  };
  Kind kind = Kind::Sqlite;
  int code = 0;         // SQLite's extended result code; 0 for column errors
  std::string message;  // SQLite's message, or the column error's text

  bool operator==(const DbError&) const = default;
};

// The display form: the message alone ("FOREIGN KEY constraint failed").
inline const std::string& to_string(const DbError& error) { return error.message; }

// The diagnostic form used by log lines:
// `SqliteFailure { code: 787, message: "FOREIGN KEY constraint failed" }`.
std::string debug_form(const DbError& error);

}  // namespace mw
