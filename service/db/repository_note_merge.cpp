#include "service/db/json_text.h"
#include "service/db/repository.h"

namespace mw {

// Brings a card's stored notes in line with the notes read from its issue,
// matched by (author or empty text, content). Notes not yet posted
// (synced_at NULL) are not on the issue yet and are never removed for
// missing from it.
DbResult<void> SqliteRepository::upsert_notes_for_card(std::string_view card_id, std::span<const Note> notes) {
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    for (const Note& note : notes) {
      auto matches = sqlite::count(
          db,
          "SELECT COUNT(*) FROM notes WHERE card_id = ?1 AND COALESCE(author,'') = COALESCE(?2,'') AND content = ?3",
          card_id, note.author, note.content);
      if (!matches) return std::unexpected(std::move(matches.error()));
      auto written =
          *matches > 0
              ? sqlite::run(db,
                            "UPDATE notes SET note_date = ?1, author = COALESCE(author, ?2) WHERE card_id = ?3 AND "
                            "COALESCE(author,'') = COALESCE(?2,'') AND content = ?4",
                            note.note_date, note.author, card_id, note.content)
              : sqlite::run(db, "INSERT INTO notes (card_id, note_date, content, author) VALUES (?1, ?2, ?3, ?4)",
                            card_id, note.note_date, note.content, note.author);
      if (!written) return written;
    }
    if (auto blank = sqlite::run(db, "DELETE FROM notes WHERE card_id = ?1 AND TRIM(content) = ''", card_id); !blank) {
      return blank;
    }
    auto gone =
        notes.empty()
            ? sqlite::run(db, "DELETE FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL", card_id)
            : sqlite::run(db,
                          "DELETE FROM notes WHERE card_id = ?1 AND synced_at IS NOT NULL AND id NOT IN ( SELECT n.id "
                          "FROM notes n WHERE n.card_id = ?1 AND EXISTS ( SELECT 1 FROM json_each(?2) AS j WHERE "
                          "json_extract(j.value, '$.a') = COALESCE(n.author, '') AND json_extract(j.value, '$.c') = "
                          "n.content ) )",
                          card_id, note_match_list(notes));
    if (!gone) return gone;
    return sqlite::run(db,
                       "DELETE FROM notes WHERE card_id = ?1 AND id NOT IN ( SELECT MAX(id) FROM notes WHERE "
                       "card_id = ?1 GROUP BY COALESCE(author,''), content )",
                       card_id);
  });
}

}  // namespace mw
