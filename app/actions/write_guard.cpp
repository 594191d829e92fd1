/*
 * Decides whether a background pass may write a row, by comparing the row's stored revision with a
 * mark taken before the pass began to read. The mark comes first, then the test inside the writing
 * transaction, either row by row or as one set for a whole kind. A user save bumps its row's
 * revision, which makes the later test fail. A mark or revision that cannot be read is logged and
 * counts against writing.
 */
#include "app/actions/write_guard.h"

#include <fmt/format.h>

#include "platform/debug_form.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {

// The text is also the lookup key in SavedRows, so it keeps the kind in front: card 7 and product
// 7 stay different entries.
std::string revision_id(const RevisionKey& row) {
  switch (row.kind) {
    case RevisionKey::Kind::Card:
      return fmt::format("card {}", row.id);
    case RevisionKey::Kind::Unit:
      return fmt::format("unit {}/{}", row.id, row.part);
    case RevisionKey::Kind::Product:
      return fmt::format("product {}", row.id);
    case RevisionKey::Kind::UnitState:
      return fmt::format("unit state {}/{}", row.id, row.part);
    case RevisionKey::Kind::RecipientField:
      break;
  }
  return fmt::format("recipient field {}/{}", row.id, row.part);
}

ReadMark begin_background_read(SqliteRepository& database, std::string_view tag) {
  auto mark = database.revision_mark();
  if (!mark) {
    logf("{} Cannot read the store's revision mark, so no saved row is written: {}", tag, debug_form(mark.error()));
    return {};
  }
  return {*mark};
}

std::function<bool(SqliteRepository&)> guard_row_from_now(SqliteRepository& database, RevisionKey row,
                                                          std::string tag) {
  const ReadMark mark = begin_background_read(database, tag);
  // The mark is captured by value, so the test compares with the moment the guard was made,
  // however late it is called.
  return [mark, row = std::move(row), tag = std::move(tag)](SqliteRepository& store) {
    return unchanged_since(store, mark, row, tag);
  };
}

void log_kept(const RevisionKey& row, std::string_view tag) {
  logf("{} Kept {} as saved: the user changed it during the read", tag, revision_id(row));
}

bool saved_since_mark(SqliteRepository& database, const ReadMark& mark, const RevisionKey& row, std::string_view tag) {
  auto revision = database.row_revision(row);
  // With a mark of 12, a row at revision 12 is unchanged and one at 13 was saved since; a failed
  // mark of -1 lets no revision from 0 up pass.
  if (revision && *revision <= mark.revision) return false;
  if (!revision) logf("{} Cannot read the revision of {}: {}", tag, revision_id(row), debug_form(revision.error()));
  return true;
}

bool unchanged_since(SqliteRepository& database, const ReadMark& mark, const RevisionKey& row, std::string_view tag) {
  if (!saved_since_mark(database, mark, row, tag)) return true;
  log_kept(row, tag);
  return false;
}

bool SavedRows::contains(const RevisionKey& row) const { return all || keys.contains(revision_id(row)); }

SavedRows saved_since(SqliteRepository& database, const ReadMark& mark, RevisionKey::Kind kind, std::string_view tag) {
  SavedRows saved;
  // No revision can exceed this mark, so the empty set is right without a query.
  if (mark.revision == kNoRead.revision) return saved;
  auto rows = database.saved_after(kind, mark.revision);
  if (!rows) {
    logf("{} Cannot read which rows were saved during the read, so none is written: {}", tag, debug_form(rows.error()));
    saved.all = true;
    return saved;
  }
  for (const RevisionKey& row : *rows) saved.keys.insert(revision_id(row));
  return saved;
}

bool count_user_save(SqliteRepository& database, const RevisionKey& row, std::string_view tag) {
  // Without the bump, a pass whose mark predates this save would find the old revision and write
  // over the user's row.
  if (auto bumped = database.bump_revision(row); !bumped) {
    logf("{} Failed to save {}: {}", tag, revision_id(row), debug_form(bumped.error()));
    return false;
  }
  return true;
}

}  // namespace mw::actions
