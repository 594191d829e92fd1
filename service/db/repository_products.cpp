/*
 * Keeps products and their serial units in SQLite. Database work runs inside locked, or inside
 * atomically where two deletes belong together. Lists go through db::readable_rows, which logs and
 * leaves out a row it cannot read, so a list may be shorter than the table. A unit is identified
 * by product and serial together, and a column list from db must stay paired with its reader,
 * because readers pick columns by position. No statement here writes a revision; bump_revision
 * does that separately.
 */
#include <fmt/format.h>

#include "service/db/bounded_walk.h"
#include "service/db/repository.h"
#include "service/db/row_readers.h"

namespace mw {
namespace {

std::string serial_instances_in_serial_order() {
  return fmt::format("SELECT {} FROM serial_instances ORDER BY serial_id", db::kSerialColumns);
}

}  // namespace

// Replaces the record's columns: a record without issue number clears the
// stored one. The row's revision stays, so a write never hides a save.
DbResult<void> SqliteRepository::upsert_product(const Product& p) {
  return locked([&](sqlite::Db db) {
    // DO UPDATE changes the row in place, where INSERT OR REPLACE would delete it and lose the
    // columns not named here, revision among them. is_serializable is the literal 1 on both paths,
    // so a stored 0 turns into 1.
    return sqlite::run(
        db,
        "INSERT INTO products (product_id, name, image_url, shopify_product_url, is_serializable, "
        "github_issue_number) VALUES (?1, ?2, ?3, ?4, 1, ?5) ON CONFLICT(product_id) DO UPDATE SET "
        "name = excluded.name, image_url = excluded.image_url, "
        "shopify_product_url = excluded.shopify_product_url, is_serializable = 1, github_issue_id = NULL, "
        "github_issue_number = excluded.github_issue_number",
        p.product_id, p.name, p.image_url, p.shopify_product_url, p.github_issue_number);
  });
}

DbResult<std::vector<Product>> SqliteRepository::list_products() {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<Product>(
        db, "product", fmt::format("SELECT {} FROM products ORDER BY name", db::kProductColumns), db::read_product);
  });
}

DbResult<std::optional<Product>> SqliteRepository::get_product(std::string_view product_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_first(db, fmt::format("SELECT {} FROM products WHERE product_id = ?1", db::kProductColumns),
                               db::read_product, product_id);
  });
}

// NOCASE folds the 26 ASCII letters only; every other character must match.
DbResult<std::optional<Product>> SqliteRepository::find_product_by_name(std::string_view name) {
  return locked([&](sqlite::Db db) {
    // Without an ORDER BY, LIMIT 1 gives no promise which product comes back when two names differ
    // only in ASCII case.
    return sqlite::query_first(
        db, fmt::format("SELECT {} FROM products WHERE name = ?1 COLLATE NOCASE LIMIT 1", db::kProductColumns),
        db::read_product, name);
  });
}

// Units first: the product row cannot go while units refer to it.
DbResult<void> SqliteRepository::delete_product(std::string_view product_id) {
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    // Returning the error here stops before the product's delete. Both deletes share the
    // atomically call, so the units are not gone for good if the product's own delete fails.
    if (auto units = sqlite::run(db, "DELETE FROM serial_instances WHERE product_id = ?1", product_id); !units) {
      return units;
    }
    return sqlite::run(db, "DELETE FROM products WHERE product_id = ?1", product_id);
  });
}

DbResult<void> SqliteRepository::set_product_issue_number(std::string_view product_id, std::int64_t issue_number) {
  return locked([&](sqlite::Db db) {
    // SQLite treats an UPDATE that matches no row as success, so an unknown product_id is not
    // reported as an error.
    return sqlite::run(db, "UPDATE products SET github_issue_number = ?1 WHERE product_id = ?2", issue_number,
                       product_id);
  });
}

DbResult<void> SqliteRepository::set_product_image_url(std::string_view product_id, std::string_view image_url) {
  return locked([&](sqlite3* db) {
    return sqlite::run(db, "UPDATE products SET image_url = ?1 WHERE product_id = ?2", image_url, product_id);
  });
}

// The sync never takes an assignment away: an existing unit keeps its state,
// issue number and any card it is assigned to. A unit stored without an issue
// number takes the one read: its issue was made by a create that got no
// answer, and a later create would make a second one.
DbResult<void> SqliteRepository::upsert_serial_instance(const SerialInstance& u) {
  return locked([&](sqlite::Db db) {
    // state is missing from the DO UPDATE list, so only a new unit takes u.state. COALESCE puts
    // the stored value first: a stored issue 17 stays 17 when 42 is read, while a stored NULL
    // becomes 42.
    return sqlite::run(
        db,
        "INSERT INTO serial_instances (serial_id, product_id, state, assigned_card_id, assigned_at, "
        "github_issue_number) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(serial_id, product_id) DO UPDATE SET "
        "assigned_card_id = COALESCE(serial_instances.assigned_card_id, excluded.assigned_card_id), "
        "assigned_at = COALESCE(serial_instances.assigned_at, excluded.assigned_at), "
        "github_issue_number = COALESCE(serial_instances.github_issue_number, excluded.github_issue_number)",
        u.serial_id, u.product_id, u.state, u.assigned_card_id, u.assigned_at, u.github_issue_number);
  });
}

DbResult<std::vector<SerialInstance>> SqliteRepository::serials_for_product(std::string_view product_id) {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<SerialInstance>(
        db, "unit",
        fmt::format("SELECT {} FROM serial_instances WHERE product_id = ?1 ORDER BY serial_id", db::kSerialColumns),
        db::read_serial_instance, product_id);
  });
}

DbResult<std::optional<SerialInstance>> SqliteRepository::get_serial_instance(std::string_view serial_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_first(db,
                               fmt::format("SELECT {} FROM serial_instances WHERE serial_id = ?1", db::kSerialColumns),
                               db::read_serial_instance, serial_id);
  });
}

DbResult<std::optional<SerialInstance>> SqliteRepository::get_product_unit(std::string_view product_id,
                                                                           std::string_view serial_id) {
  return locked([&](sqlite3* db) {
    // At most one row can match: the pair is the conflict target of upsert_serial_instance, and
    // SQLite accepts only a unique key there.
    return sqlite::query_first(
        db, fmt::format("SELECT {} FROM serial_instances WHERE serial_id = ?1 AND product_id = ?2", db::kSerialColumns),
        db::read_serial_instance, serial_id, product_id);
  });
}

// By the pair: another product's unit with the same serial is another unit.
DbResult<void> SqliteRepository::set_serial_state(std::string_view product_id, std::string_view serial_id,
                                                  std::string_view state,
                                                  const std::optional<std::string>& assigned_card_id,
                                                  const std::optional<std::string>& assigned_at) {
  return locked([&](sqlite::Db db) {
    // Writes the card and date exactly as given, with no COALESCE, so empty optionals clear an
    // assignment that upsert_serial_instance would keep.
    return sqlite::run(db,
                       "UPDATE serial_instances SET state = ?1, assigned_card_id = ?2, assigned_at = ?3 "
                       "WHERE serial_id = ?4 AND product_id = ?5",
                       state, assigned_card_id, assigned_at, serial_id, product_id);
  });
}

DbResult<std::vector<SerialInstance>> SqliteRepository::serials_for_card(std::string_view card_id) {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<SerialInstance>(
        db, "unit", fmt::format("SELECT {} FROM serial_instances WHERE assigned_card_id = ?1", db::kSerialColumns),
        db::read_serial_instance, card_id);
  });
}

// Hands over one unit at a time rather than building a vector of the whole table. visit runs
// inside locked while the select is still on its row, so long work in it holds up other repository
// calls, and the reference it gets is good only for that call.
DbResult<void> SqliteRepository::for_each_serial_instance(const std::function<void(SerialInstance&)>& visit) {
  return locked([&](sqlite::Db db) -> DbResult<void> {
    // Declared outside the walk and never set back, so it records whether any row has reached the
    // reader, even one that proved unreadable.
    bool visited = false;
    return walk_bounded(db, visited, [&]() -> DbResult<void> {
      auto select = sqlite::prepare(db, serial_instances_in_serial_order());
      if (!select) return std::unexpected(std::move(select.error()));
      const auto read = [&](sqlite::ColumnReader& row) {
        visited = true;
        return db::read_serial_instance(row);
      };
      // Key columns 1 and 0 log an unreadable unit as product / serial, since the serial alone
      // could belong to several products.
      return db::for_each_readable_row(*select, "unit", {1, 0}, read,
                                       [&](SerialInstance& unit, sqlite::ColumnReader&) { visit(unit); });
    });
  });
}

DbResult<std::int64_t> SqliteRepository::count_serial_instances() {
  return locked([&](sqlite::Db db) {
    // A count hands no unit to a caller, so the flag stays false. Unreadable rows are counted too,
    // so the result can exceed the number of units for_each_serial_instance visits.
    const bool visited = false;
    return walk_bounded(db, visited, [&] { return sqlite::count(db, "SELECT COUNT(*) FROM serial_instances"); });
  });
}

DbResult<std::vector<SerialInstance>> SqliteRepository::assigned_serial_instances() {
  return locked([&](sqlite::Db db) {
    // The order puts one card's units side by side, so a caller can group them in one pass.
    return db::readable_rows<SerialInstance>(
        db, "unit",
        fmt::format("SELECT {} FROM serial_instances WHERE assigned_card_id IS NOT NULL ORDER BY assigned_card_id",
                    db::kSerialColumns),
        db::read_serial_instance);
  });
}

DbResult<void> SqliteRepository::set_serial_issue_number(std::string_view product_id, std::string_view serial_id,
                                                         std::int64_t issue_number) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db,
                       "UPDATE serial_instances SET github_issue_number = ?1 WHERE serial_id = ?2 AND product_id = ?3",
                       issue_number, serial_id, product_id);
  });
}

}  // namespace mw
