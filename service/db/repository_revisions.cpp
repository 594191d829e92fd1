#include "service/db/repository.h"
#include "service/db/row_readers.h"

namespace mw {
namespace {

using Kind = RevisionKey::Kind;

// Each kind's statements: its revision set (the key from ?2 on), read (the
// key from ?1 on) and listed above a mark.
struct RevisionStatements {
  const char* bump;
  const char* read;
  const char* saved_after;
};

RevisionStatements statements_of(Kind kind) {
  switch (kind) {
    case Kind::Card:
      return {"UPDATE cards SET revision = ?1 WHERE card_id = ?2", "SELECT revision FROM cards WHERE card_id = ?1",
              "SELECT card_id, '' FROM cards WHERE revision > ?1"};
    case Kind::Unit:
      return {"UPDATE serial_instances SET revision = ?1 WHERE product_id = ?2 AND serial_id = ?3",
              "SELECT revision FROM serial_instances WHERE product_id = ?1 AND serial_id = ?2",
              "SELECT product_id, serial_id FROM serial_instances WHERE revision > ?1"};
    case Kind::Product:
      return {"UPDATE products SET revision = ?1 WHERE product_id = ?2",
              "SELECT revision FROM products WHERE product_id = ?1",
              "SELECT product_id, '' FROM products WHERE revision > ?1"};
    case Kind::UnitState:
      return {"UPDATE serial_instances SET state_revision = ?1 WHERE product_id = ?2 AND serial_id = ?3",
              "SELECT state_revision FROM serial_instances WHERE product_id = ?1 AND serial_id = ?2",
              "SELECT product_id, serial_id FROM serial_instances WHERE state_revision > ?1"};
    case Kind::RecipientField:
      break;
  }
  return {
      "INSERT INTO recipient_field_revisions (recipient_id, field, revision) VALUES (?2, ?3, ?1) "
      "ON CONFLICT(recipient_id, field) DO UPDATE SET revision = excluded.revision",
      "SELECT revision FROM recipient_field_revisions WHERE recipient_id = ?1 AND field = ?2",
      "SELECT recipient_id, field FROM recipient_field_revisions WHERE revision > ?1"};
}

// A card or product is keyed by its id alone; a unit, its state and a
// recipient field by two texts.
bool keyed_by_two(Kind kind) { return kind == Kind::Unit || kind == Kind::UnitState || kind == Kind::RecipientField; }

DbResult<std::int64_t> read_mark(sqlite::Db db) {
  return sqlite::count(db, "SELECT value FROM revision_counter WHERE id = 1");
}

}  // namespace

DbResult<void> SqliteRepository::bump_revision(const RevisionKey& row) {
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    if (auto counted = sqlite::run(db, "UPDATE revision_counter SET value = value + 1 WHERE id = 1"); !counted)
      return counted;
    auto revision = read_mark(db);
    if (!revision) return std::unexpected(std::move(revision.error()));
    const RevisionStatements sql = statements_of(row.kind);
    if (!keyed_by_two(row.kind)) return sqlite::run(db, sql.bump, *revision, row.id);
    return sqlite::run(db, sql.bump, *revision, row.id, row.part);
  });
}

DbResult<std::int64_t> SqliteRepository::revision_mark() {
  return locked([&](sqlite::Db db) { return read_mark(db); });
}

DbResult<std::int64_t> SqliteRepository::row_revision(const RevisionKey& row) {
  return locked([&](sqlite::Db db) {
    const char* read = statements_of(row.kind).read;
    return keyed_by_two(row.kind) ? sqlite::count(db, read, row.id, row.part) : sqlite::count(db, read, row.id);
  });
}

DbResult<std::vector<RevisionKey>> SqliteRepository::saved_after(RevisionKey::Kind kind, std::int64_t mark) {
  return locked([&](sqlite::Db db) {
    // A key that cannot be read names no row a pass could be asked about:
    // it is left out with its line, and the others still guard their rows.
    return db::readable_rows<RevisionKey>(
        db, "revision", statements_of(kind).saved_after,
        [kind](sqlite::ColumnReader& r) {
          return RevisionKey{kind, r.text(0), r.text(1)};
        },
        mark);
  });
}

}  // namespace mw
