#pragma once
// One reader per record: takes the current row of a statement whose select
// list is the record's own and converts each column with its field's rule.
// Used only inside the repository, under its mutex.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "service/db/records.h"
#include "service/db/sqlite.h"

namespace mw::db {

// Select lists, in column order, shared by every statement of a record.
inline constexpr const char* kCardColumns =
    "card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, recipient_name, email, "
    "shipment_status, shipment_status_date, partial_data, is_unassigned, unassigned_customer_name, "
    "last_updated_at, product_refs_json, github_issue_number";
inline constexpr const char* kRecipientColumns =
    "recipient_id, github_item_id, discord_username, discord_user_id, purpose, purpose_color, vision_rx_od, "
    "vision_rx_os, product_names, product_shopify_urls, avatar_hash, avatar_gh_sha";
inline constexpr const char* kProductColumns = "product_id, name, image_url, shopify_product_url, github_issue_number";
inline constexpr const char* kSerialColumns =
    "serial_id, product_id, state, assigned_card_id, assigned_at, github_issue_number";
// A card's product name with its row: the id last, where the card walk's
// log lines find it.
inline constexpr const char* kProductNameColumns = "card_id, name, id";
inline constexpr int kProductNameIdColumn = 2;
inline constexpr const char* kPendingEditColumns =
    "id, entity_type, entity_id, edit_type, payload, created_at, retry_count, last_attempted_at";

// A card's references travel whole in its GitHub issue body, which holds 64
// KiB at most: a longer stored list was not made by this program, and a few
// million references would hold up every read of the board.
inline constexpr std::size_t kMaxProductRefsBytes = 64 * 1024;

// product_names and notes left empty; product_refs_json over
// kMaxProductRefsBytes fails the row.
Card read_card(sqlite::ColumnReader& row);
Note read_note(sqlite::ColumnReader& row, int first_column = 0);
UnsyncedNote read_unsynced_note(sqlite::ColumnReader& row);
Recipient read_recipient(sqlite::ColumnReader& row);
// The recipient's columns from `first_column` on (after a joined row's own).
Recipient read_recipient_at(sqlite::ColumnReader& row, int first_column);
Product read_product(sqlite::ColumnReader& row);
SerialInstance read_serial_instance(sqlite::ColumnReader& row);
PendingEdit read_pending_edit(sqlite::ColumnReader& row);

struct ProductNameRow {
  std::string card_id;
  std::string name;
  std::int64_t id = 0;
};
ProductNameRow read_product_name(sqlite::ColumnReader& row);

// A stored row that cannot be read (a column of another type, text that is
// not UTF-8, a value past its bound) costs only itself: one line names it and
// its key, and the read goes on. A key is columns of the row, whatever their
// type, joined by " / ".
void log_unreadable_row(std::string_view what, std::string_view key, const DbError& error);
std::string row_key(sqlite3_stmt* statement, std::initializer_list<int> key_columns);

// Steps `statement` to its end: each row is read with `read(ColumnReader&)`,
// and the record handed to `use(record, ColumnReader&)` while its row is
// current (a `use` that returns an error ends the walk with its error); a
// row `read` could not read is logged as `what` with its key in
// `key_columns` and left out. A failing step ends the walk with its
// error, so a read that fails as a whole is never an empty answer.
template <class Read, class Use>
std::expected<void, DbError> for_each_readable_row(sqlite::Statement& statement, std::string_view what,
                                                   std::initializer_list<int> key_columns, Read&& read, Use&& use) {
  for (;;) {
    auto more = statement.step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return {};
    sqlite::ColumnReader row(statement.get());
    auto record = read(row);
    if (row.error()) {
      log_unreadable_row(what, row_key(statement.get(), key_columns), *row.error());
      continue;
    }
    if constexpr (std::is_void_v<decltype(use(record, row))>) {
      use(record, row);
    } else if (auto used = use(record, row); !used) {
      return used;
    }
  }
}

// Every row of `sql` bound to `args` that `read` can read, in order; the
// others are left out as for_each_readable_row leaves them, their keys in
// column 0.
template <class T, class Read, class... Args>
std::expected<std::vector<T>, DbError> readable_rows(sqlite::Db db, std::string_view what, std::string_view sql,
                                                     Read&& read, const Args&... args) {
  auto statement = sqlite::prepare_bound(db, sql, args...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<T> rows;
  auto walked = for_each_readable_row(*statement, what, {0}, read,
                                      [&](T& row, sqlite::ColumnReader&) { rows.push_back(std::move(row)); });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return rows;
}

// (note_date, content): the key by which a whole card's notes are matched.
struct StoredNoteKey {
  std::string note_date;
  std::string content;
  bool operator==(const StoredNoteKey&) const = default;
};

}  // namespace mw::db
