/*
 * Gives each kind of store error its log form; column errors show the message alone.
 */
#include "service/db/db_error.h"

#include <fmt/format.h>

#include "platform/debug_form.h"

namespace mw {

std::string debug_form(const DbError& error) {
  switch (error.kind) {
    case DbError::Kind::ColumnType:
      return debug_variant("InvalidColumn", error.message);
    case DbError::Kind::OutOfRange:
      return debug_variant("IntegralValueOutOfRange", error.message);
    case DbError::Kind::Sqlite:
      // SQLite failures leave the switch for the record form, which also carries the code.
      break;
  }
  return debug_record("SqliteFailure",
                      {{"code", fmt::to_string(error.code)}, {"message", debug_quoted(error.message)}});
}

}  // namespace mw
