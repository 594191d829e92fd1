#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "service/db/repository.h"
#include "service/db/row_readers.h"

namespace mw {
namespace {

// A JSON list of row ids, for json_each.
std::string id_list(std::span<const std::int64_t> ids) {
  std::string list = "[";
  for (const std::int64_t id : ids) list += (list.size() > 1 ? "," : "") + std::to_string(id);
  return list + "]";
}

}  // namespace

DbResult<std::vector<std::int64_t>> SqliteRepository::posted_note_ids(std::string_view card_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_all(
        db, "SELECT id FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL ORDER BY id",
        [](sqlite::ColumnReader& r) { return r.int64(0); }, card_id);
  });
}

// Brings a card's stored notes in line with the notes read from its issue,
// matched by (author or empty text, content). Two notes with one text are two
// notes: the card keeps as many posted notes of a pair as the issue shows
// comments of it, so the flusher can tell a note already on the issue from
// one still to go out by counting. A comment beyond the posted notes of its
// pair that matches an unposted note of the same author and text is that
// note, posted by a try whose answer was lost: the note is marked posted,
// so neither a copy is listed nor its retry posts it again. Any other note
// read from the issue is stored as posted, on the day its comment carries.
// Notes not yet posted (synced_at NULL) are never removed here; one without
// an author is never taken for a comment, whose author is always known.
// A posted note the issue does not show is removed only when `removable`
// names it: the caller names the notes posted when its listing began, and
// none for a listing that is not whole. A note posted while the issue was
// read may be missing from what was read, and a partial listing shows
// nothing by what it lacks; such notes are matched after the removable ones
// of their pair and kept.
DbResult<void> SqliteRepository::upsert_notes_for_card(std::string_view card_id, std::span<const Note> notes,
                                                       std::span<const std::int64_t> removable) {
  using Pair = std::pair<std::string, std::string>;
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    // A note that cannot be read (an author or a content of another type)
    // costs only itself: it is left out of the match, never written over
    // and never removed, and the card's other notes are refreshed.
    const auto read_note = [](sqlite::ColumnReader& r) { return std::pair{r.int64(0), Pair{r.text(1), r.text(2)}}; };
    auto posted = db::readable_rows<std::pair<std::int64_t, Pair>>(
        db, "note",
        "SELECT id, COALESCE(author,''), content FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL ORDER BY id",
        read_note, card_id);
    if (!posted) return std::unexpected(std::move(posted.error()));
    auto unposted = db::readable_rows<std::pair<std::int64_t, Pair>>(
        db, "note",
        "SELECT id, author, content FROM notes WHERE card_id = ?1 AND synced_at IS NULL AND author IS NOT NULL AND "
        "author <> '' ORDER BY id",
        read_note, card_id);
    if (!unposted) return std::unexpected(std::move(unposted.error()));
    auto all_posted = sqlite::query_all(
        db, "SELECT id FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL",
        [](sqlite::ColumnReader& r) { return r.int64(0); }, card_id);
    if (!all_posted) return std::unexpected(std::move(all_posted.error()));
    std::map<Pair, std::vector<std::int64_t>> waiting;  // oldest first
    for (const auto& [id, pair] : *unposted) waiting[pair].push_back(id);
    std::map<Pair, std::size_t> listed;
    for (const Note& note : notes) ++listed[Pair{note.author.value_or(""), note.content}];
    // Of more removable posted notes than the issue shows, the newest stay;
    // the notes posted since the listing began come after them.
    const std::set<std::int64_t> may_go(removable.begin(), removable.end());
    std::map<Pair, std::vector<std::int64_t>> kept;
    std::map<Pair, std::vector<std::int64_t>> posted_since;
    for (const auto& [id, pair] : *posted) (may_go.contains(id) ? kept : posted_since)[pair].push_back(id);
    for (auto& [pair, ids] : kept) {
      const std::size_t shown = listed[pair];
      if (ids.size() > shown) ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(shown));
    }
    for (auto& [pair, ids] : posted_since) kept[pair].insert(kept[pair].end(), ids.begin(), ids.end());
    std::string keep_ids;
    const auto keep = [&](std::int64_t id) { keep_ids += (keep_ids.empty() ? "" : ",") + std::to_string(id); };
    std::set<std::int64_t> readable;
    for (const auto& [id, pair] : *posted) readable.insert(id);
    for (const std::int64_t id : *all_posted) {
      if (!readable.contains(id)) keep(id);
    }
    std::map<Pair, std::size_t> matched;
    std::map<Pair, std::size_t> found;  // of `waiting`
    for (const Note& note : notes) {
      const Pair pair{note.author.value_or(""), note.content};
      const auto& ids = kept[pair];
      std::size_t& next = matched[pair];
      DbResult<void> written;
      if (next < ids.size()) {
        const std::int64_t id = ids[next++];
        written = sqlite::run(db, "UPDATE notes SET note_date = ?1, author = COALESCE(author, ?2) WHERE id = ?3",
                              note.note_date, note.author, id);
        keep(id);
      } else if (std::size_t& next_waiting = found[pair]; next_waiting < waiting[pair].size()) {
        const std::int64_t id = waiting[pair][next_waiting++];
        written = sqlite::run(db, "UPDATE notes SET note_date = ?1, synced_at = substr(?1, 1, 10) WHERE id = ?2",
                              note.note_date, id);
        keep(id);
      } else {
        // Posted on the day its comment was made: the date part of GitHub's time.
        written = sqlite::run(db,
                              "INSERT INTO notes (card_id, note_date, content, author, synced_at) VALUES (?1, ?2, ?3, "
                              "?4, substr(?2, 1, 10))",
                              card_id, note.note_date, note.content, note.author);
        if (written) keep(sqlite3_last_insert_rowid(db));
      }
      if (!written) return written;
    }
    if (auto blank = sqlite::run(
            db, "DELETE FROM notes WHERE card_id = ?1 AND typeof(content) = 'text' AND TRIM(content) = ''", card_id);
        !blank) {
      return blank;
    }
    return sqlite::run(db,
                       "DELETE FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL AND id IN (SELECT value FROM "
                       "json_each(?3)) AND id NOT IN (SELECT value FROM json_each(?2))",
                       card_id, "[" + keep_ids + "]", id_list(removable));
  });
}

}  // namespace mw
