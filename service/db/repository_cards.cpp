#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ranges>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/field_bounds.h"
#include "service/db/bounded_walk.h"
#include "service/db/repository.h"
#include "service/db/row_readers.h"

namespace mw {
namespace {

// Rows ordered by card_id first, stepped alongside the cards so that each
// card takes its run of rows and no list of rows is ever held. Cards and rows
// are both sorted by card_id in SQLite's BINARY order, which is std::string's
// byte order, so one forward walk matches them; rows of unknown cards are
// skipped.
class CardRuns {
 public:
  // `bound`, when given, is bound to the statement's parameter ?1.
  static DbResult<CardRuns> open(sqlite::Db db, std::string_view sql, const std::string* bound = nullptr) {
    auto statement = sqlite::prepare(db, sql);
    if (!statement) return std::unexpected(std::move(statement.error()));
    if (bound) {
      if (auto bind = statement->bind(*bound); !bind) return std::unexpected(std::move(bind.error()));
    }
    CardRuns runs(std::move(*statement));
    if (auto stepped = runs.advance(); !stepped) return std::unexpected(std::move(stepped.error()));
    return runs;
  }

  // Hands `take` each row of `card_id`, after skipping the rows before it. A
  // row `take` cannot read is left out with a line naming it as `what` of the
  // card (its own id is the statement's last column).
  template <class Take>
  DbResult<void> take(std::string_view card_id, std::string_view what, Take&& take) {
    while (has_row_) {
      const int order = row_card_id().compare(card_id);
      if (order > 0) return {};
      if (order == 0) {
        sqlite::ColumnReader row(statement_.get());
        // A BLOB id's bytes may spell the card's id, yet SQLite never finds
        // the row by it: it is no row of the card's.
        (void)row.text(0);
        take(row);
        if (row.error()) {
          const int id_column = sqlite3_column_count(statement_.get()) - 1;
          db::log_unreadable_row(
              what, fmt::format("{} of card {}", db::row_key(statement_.get(), {id_column}), card_id), *row.error());
        }
      }
      if (auto stepped = advance(); !stepped) return stepped;
    }
    return {};
  }

 private:
  explicit CardRuns(sqlite::Statement statement) : statement_(std::move(statement)) {}

  DbResult<void> advance() {
    auto more = statement_.step();
    if (!more) return std::unexpected(std::move(more.error()));
    has_row_ = *more;
    return {};
  }
  std::string_view row_card_id() const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), 0));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), 0)))
                : std::string_view();
  }

  sqlite::Statement statement_;
  bool has_row_ = false;
};

// Steps `select_sql` (cards in card_id order, their columns first) and hands
// `visit(Card&, ColumnReader&)` each card with its product names and notes,
// while the card's row is still current. A card row, product name or note
// that cannot be read is left out with a line naming it; the other cards are
// handed over as ever.
//
// With `card_ids` (a JSON array of card ids, bound to ?1 of `select_sql`),
// only those cards' names and notes are read.
template <class Visit>
DbResult<void> stream_cards(sqlite::Db db, std::string_view select_sql, Visit&& visit,
                            const std::string* card_ids = nullptr) {
  auto select = sqlite::prepare(db, select_sql);
  if (!select) return std::unexpected(std::move(select.error()));
  if (card_ids) {
    if (auto bound = select->bind(*card_ids); !bound) return std::unexpected(std::move(bound.error()));
  }
  const std::string_view of_ids = card_ids ? " WHERE card_id IN (SELECT value FROM json_each(?1))" : "";
  auto names = CardRuns::open(
      db,
      fmt::format("SELECT {} FROM card_product_names{} ORDER BY card_id, position", db::kProductNameColumns, of_ids),
      card_ids);
  if (!names) return std::unexpected(std::move(names.error()));
  auto notes = CardRuns::open(
      db, fmt::format("SELECT card_id, note_date, content, author, id FROM notes{} ORDER BY card_id, id DESC", of_ids),
      card_ids);
  if (!notes) return std::unexpected(std::move(notes.error()));
  return db::for_each_readable_row(
      *select, "card", {0}, db::read_card, [&](Card& card, sqlite::ColumnReader& row) -> DbResult<void> {
        auto named = names->take(card.card_id, "product name", [&](sqlite::ColumnReader& r) {
          db::ProductNameRow name = db::read_product_name(r);
          if (!r.error()) card.product_names.push_back(std::move(name.name));
        });
        if (!named) return named;
        auto noted = notes->take(card.card_id, "note", [&](sqlite::ColumnReader& r) {
          Note note = db::read_note(r, 1);
          if (!r.error()) card.notes.push_back(std::move(note));
        });
        if (!noted) return noted;
        visit(card, row);
        return {};
      });
}

// "a.x, a.y" for the columns "x, y".
std::string qualified(std::string_view columns, std::string_view alias) {
  std::string out;
  for (auto part : std::views::split(columns, std::string_view(", "))) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{}.{}", alias, std::string_view(part.begin(), part.end()));
  }
  return out;
}

// Newest row first: ids only grow, so a higher id is a later note.
DbResult<std::vector<Note>> select_notes(sqlite::Db db, std::string_view card_id) {
  return db::readable_rows<Note>(
      db, "note", "SELECT id, note_date, content, author FROM notes WHERE card_id = ?1 ORDER BY id DESC",
      [](sqlite::ColumnReader& r) { return db::read_note(r, 1); }, card_id);
}

// The card's product names in position order, each readable one with its
// row id; the others are left out with their lines.
DbResult<std::vector<db::ProductNameRow>> select_product_names(sqlite::Db db, std::string_view card_id) {
  static const std::string select =
      fmt::format("SELECT {} FROM card_product_names WHERE card_id = ?1 ORDER BY position", db::kProductNameColumns);
  auto statement = sqlite::prepare_bound(db, select, card_id);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<db::ProductNameRow> names;
  auto walked = db::for_each_readable_row(
      *statement, "product name", {db::kProductNameIdColumn, 0}, db::read_product_name,
      [&](db::ProductNameRow& name, sqlite::ColumnReader&) { names.push_back(std::move(name)); });
  if (!walked) return std::unexpected(std::move(walked.error()));
  return names;
}

// The same lists, in the same order, that load_cards gives the card.
DbResult<void> fill_card_lists(sqlite::Db db, Card& card) {
  auto names = select_product_names(db, card.card_id);
  if (!names) return std::unexpected(std::move(names.error()));
  auto notes = select_notes(db, card.card_id);
  if (!notes) return std::unexpected(std::move(notes.error()));
  card.product_names.clear();
  for (db::ProductNameRow& name : *names) card.product_names.push_back(std::move(name.name));
  card.notes = std::move(*notes);
  return {};
}

// A card's rows in the two list tables as the card's write finds them: the
// product-name rows and notes it can read, by row id. A row it cannot read
// is in no list: no card record was built with it, so the write leaves it
// as it is.
struct StoredNote {
  std::int64_t id = 0;
  db::StoredNoteKey key;
};
struct StoredRows {
  std::vector<std::int64_t> name_ids;
  std::vector<StoredNote> notes;
  // The card's own row is stored but cannot be read: a writer that read the
  // cards had to leave it out, so what it writes would be built without it.
  bool unreadable = false;
};

constexpr std::string_view kStoredNoteColumns = "card_id, id, note_date, content";

// Hands `use(card_id, StoredNote)` each note of `statement` (its columns
// kStoredNoteColumns) that can be read.
template <class Use>
DbResult<void> walk_stored_notes(sqlite::Statement& statement, Use&& use) {
  struct Row {
    std::string card_id;
    StoredNote note;
  };
  return db::for_each_readable_row(
      statement, "note", {1, 0},
      [](sqlite::ColumnReader& r) {
        return Row{r.text(0),
                   StoredNote{r.int64(1),
                              {r.text(2, bounds::kNoteDate.max_bytes), r.text(3, bounds::kNoteContent.max_bytes)}}};
      },
      [&](Row& row, sqlite::ColumnReader&) { use(row.card_id, std::move(row.note)); });
}

DbResult<StoredRows> stored_rows_of(sqlite::Db db, std::string_view card_id) {
  StoredRows rows;
  auto names = select_product_names(db, card_id);
  if (!names) return std::unexpected(std::move(names.error()));
  for (const db::ProductNameRow& name : *names) rows.name_ids.push_back(name.id);
  static const std::string select = fmt::format("SELECT {} FROM notes WHERE card_id = ?1", kStoredNoteColumns);
  auto notes = sqlite::prepare_bound(db, select, card_id);
  if (!notes) return std::unexpected(std::move(notes.error()));
  auto read_notes =
      walk_stored_notes(*notes, [&](const std::string&, StoredNote note) { rows.notes.push_back(std::move(note)); });
  if (!read_notes) return std::unexpected(std::move(read_notes.error()));
  return rows;
}

// The rows of many cards in one pass over each table; every `WHERE card_id`
// lookup reads a whole table, so one lookup per card would read it once per card.
DbResult<std::unordered_map<std::string_view, StoredRows>> stored_rows_of(sqlite::Db db, std::span<const Card> cards) {
  std::unordered_map<std::string_view, StoredRows> rows;
  rows.reserve(cards.size());
  for (const Card& card : cards) rows.try_emplace(card.card_id);
  const auto rows_of = [&](const std::string& card_id) {
    const auto found = rows.find(card_id);
    return found == rows.end() ? nullptr : &found->second;
  };
  // Each row is read whole before it counts: one that cannot be read (an
  // orphan with a BLOB card id, a name that is no text) is left out with its
  // line, and neither blocks the other cards nor is deleted by its own.
  auto names = sqlite::prepare(db, fmt::format("SELECT {} FROM card_product_names", db::kProductNameColumns));
  if (!names) return std::unexpected(std::move(names.error()));
  auto read_names =
      db::for_each_readable_row(*names, "product name", {db::kProductNameIdColumn, 0}, db::read_product_name,
                                [&](db::ProductNameRow& name, sqlite::ColumnReader&) {
                                  if (StoredRows* card = rows_of(name.card_id)) card->name_ids.push_back(name.id);
                                });
  if (!read_names) return std::unexpected(std::move(read_names.error()));
  auto notes = sqlite::prepare(db, fmt::format("SELECT {} FROM notes", kStoredNoteColumns));
  if (!notes) return std::unexpected(std::move(notes.error()));
  // A note this cannot read is no note of the record's either: it stays as it is.
  auto read_notes = walk_stored_notes(*notes, [&](const std::string& card_id, StoredNote note) {
    if (StoredRows* card = rows_of(card_id)) card->notes.push_back(std::move(note));
  });
  if (!read_notes) return std::unexpected(std::move(read_notes.error()));
  auto stored_cards = sqlite::prepare(db, fmt::format("SELECT {} FROM cards", db::kCardColumns));
  if (!stored_cards) return std::unexpected(std::move(stored_cards.error()));
  for (;;) {
    auto more = stored_cards->step();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return rows;
    sqlite::ColumnReader r(stored_cards->get());
    (void)db::read_card(r);
    if (!r.error()) continue;
    if (const auto found = rows.find(db::row_key(stored_cards->get(), {0})); found != rows.end()) {
      found->second.unreadable = true;
    }
  }
}

bool has_note(const Card& card, const db::StoredNoteKey& key) {
  return std::ranges::any_of(card.notes,
                             [&](const Note& n) { return n.note_date == key.note_date && n.content == key.content; });
}

bool has_content(const Card& card, const std::string& content) {
  return std::ranges::any_of(card.notes, [&](const Note& n) { return n.content == content; });
}

DbResult<void> write_card_row(sqlite::Db db, const Card& c) {
  return sqlite::run(
      db,
      "INSERT INTO cards ( card_id, recipient_id, shopify_order_id, shopify_order_name, shopify_customer_id, "
      "recipient_name, email, shipment_status, shipment_status_date, partial_data, is_unassigned, "
      "unassigned_customer_name, last_updated_at, product_refs_json ) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
      "?10, ?11, ?12, ?13, ?14) ON CONFLICT(card_id) DO UPDATE SET recipient_id = excluded.recipient_id, "
      "shopify_order_id = excluded.shopify_order_id, shopify_order_name = excluded.shopify_order_name, "
      "shopify_customer_id = excluded.shopify_customer_id, recipient_name = excluded.recipient_name, "
      "email = excluded.email, shipment_status = excluded.shipment_status, "
      "shipment_status_date = excluded.shipment_status_date, partial_data = excluded.partial_data, "
      "is_unassigned = excluded.is_unassigned, unassigned_customer_name = excluded.unassigned_customer_name, "
      "last_updated_at = excluded.last_updated_at, product_refs_json = excluded.product_refs_json",
      c.card_id, c.recipient_id, c.shopify_order_id, c.shopify_order_name, c.shopify_customer_id, c.recipient_name,
      c.email, c.shipment_status, c.shipment_status_date, c.partial_data, c.is_unassigned, c.unassigned_customer_name,
      c.last_updated_at, c.product_refs_json);
}

DbResult<void> write_product_names(sqlite::Db db, const Card& c, const StoredRows& stored) {
  for (const std::int64_t id : stored.name_ids) {
    if (auto cleared = sqlite::run(db, "DELETE FROM card_product_names WHERE id = ?1", id); !cleared) return cleared;
  }
  auto insert = sqlite::prepare(db, "INSERT INTO card_product_names (card_id, position, name) VALUES (?1, ?2, ?3)");
  if (!insert) return std::unexpected(std::move(insert.error()));
  for (std::size_t i = 0; i < c.product_names.size(); ++i) {
    if (auto bound = insert->bind(c.card_id, static_cast<std::int64_t>(i), c.product_names[i]); !bound) return bound;
    if (auto ran = insert->run(); !ran) return ran;
  }
  return {};
}

// The card's notes are matched by (note_date, content). A stored note that
// the record lacks is deleted only when the record holds its content under
// another date (the caller changed the date): a note whose content the record
// does not hold was stored after the caller read the card, by another thread,
// and must survive.
struct NoteWrites {
  std::vector<std::int64_t> deleted;
  std::vector<const Note*> inserted;
};

NoteWrites note_writes(const Card& c, const StoredRows& stored) {
  NoteWrites writes;
  for (const StoredNote& note : stored.notes) {
    if (!has_note(c, note.key) && has_content(c, note.key.content)) writes.deleted.push_back(note.id);
  }
  for (const Note& note : c.notes) {
    const db::StoredNoteKey key{note.note_date, note.content};
    if (std::ranges::find(stored.notes, key, &StoredNote::key) == stored.notes.end()) writes.inserted.push_back(&note);
  }
  return writes;
}

DbResult<void> write_notes(sqlite::Db db, const Card& c, const NoteWrites& writes) {
  for (const std::int64_t id : writes.deleted) {
    if (auto deleted = sqlite::run(db, "DELETE FROM notes WHERE id = ?1", id); !deleted) return deleted;
  }
  for (const Note* note : writes.inserted) {
    if (auto inserted = sqlite::run(db, "INSERT INTO notes (card_id, note_date, content) VALUES (?1, ?2, ?3)",
                                    c.card_id, note->note_date, note->content);
        !inserted) {
      return inserted;
    }
  }
  return {};
}

// The whole card over the rows `stored` says it has.
DbResult<void> write_card(sqlite::Db db, const Card& card, const StoredRows& stored, const NoteWrites& notes) {
  if (auto row = write_card_row(db, card); !row) return row;
  if (auto names = write_product_names(db, card, stored); !names) return names;
  return write_notes(db, card, notes);
}

// The same, all or nothing on its own inside a larger transaction.
DbResult<void> write_card_alone(sqlite::Db db, const Card& card, const StoredRows& stored) {
  const NoteWrites notes = note_writes(card, stored);
  const std::size_t statements =
      1 + stored.name_ids.size() + card.product_names.size() + notes.deleted.size() + notes.inserted.size();
  return sqlite::all_or_nothing(db, statements, [&] { return write_card(db, card, stored, notes); });
}

}  // namespace

DbResult<void> SqliteRepository::upsert_card(const Card& card) {
  return atomically([&](sqlite::Db db) -> DbResult<void> {
    auto stored = stored_rows_of(db, card.card_id);
    if (!stored) return std::unexpected(std::move(stored.error()));
    return write_card(db, card, *stored, note_writes(card, *stored));
  });
}

std::vector<DbResult<void>> SqliteRepository::upsert_cards(std::span<const Card> cards) {
  std::vector<DbResult<void>> results;
  results.reserve(cards.size());
  auto all = atomically([&](sqlite::Db db) -> DbResult<void> {
    auto stored = stored_rows_of(db, cards);
    if (!stored) return std::unexpected(std::move(stored.error()));
    std::unordered_set<std::string_view> written;
    for (const Card& card : cards) {
      if (stored->at(card.card_id).unreadable) {
        results.push_back(
            std::unexpected(DbError{.kind = DbError::Kind::ColumnType,
                                    .message = "the stored card cannot be read, so it is not written over"}));
        continue;
      }
      if (written.insert(card.card_id).second) {
        results.push_back(write_card_alone(db, card, stored->at(card.card_id)));
        continue;
      }
      // A card listed twice finds the rows its first write left.
      auto again = stored_rows_of(db, card.card_id);
      results.push_back(again ? write_card_alone(db, card, *again) : std::unexpected(std::move(again.error())));
    }
    return {};
  });
  if (!all) results.assign(cards.size(), std::unexpected(all.error()));
  return results;
}

DbResult<std::vector<Card>> SqliteRepository::load_cards() {
  return on_one_snapshot([&](sqlite::Db db) -> DbResult<std::vector<Card>> {
    std::vector<Card> cards;
    cards.reserve(card_count_hint_ + card_count_hint_ / 8);
    auto read = stream_cards(db, fmt::format("SELECT {} FROM cards ORDER BY card_id", db::kCardColumns),
                             [&](Card& card, sqlite::ColumnReader&) { cards.push_back(std::move(card)); });
    if (!read) return std::unexpected(std::move(read.error()));
    card_count_hint_ = cards.size();
    return cards;
  });
}

namespace {

// The cards with their recipients, as for_each_card hands them over: all of
// them, or those of the JSON array `card_ids`.
DbResult<void> walk_cards(sqlite::Db db, const std::function<void(Card&, Recipient*)>& visit, bool& visited,
                          const std::string* card_ids) {
  static const std::string select =
      fmt::format("SELECT {}, {} FROM cards c LEFT JOIN recipients r ON r.recipient_id = c.card_id ORDER BY c.card_id",
                  qualified(db::kCardColumns, "c"), qualified(db::kRecipientColumns, "r"));
  static const std::string select_of = fmt::format(
      "SELECT {}, {} FROM cards c LEFT JOIN recipients r ON r.recipient_id = c.card_id "
      "WHERE c.card_id IN (SELECT value FROM json_each(?1)) ORDER BY c.card_id",
      qualified(db::kCardColumns, "c"), qualified(db::kRecipientColumns, "r"));
  constexpr int kRecipientColumn = 15;  // after the card's columns
  return stream_cards(
      db, card_ids ? select_of : select,
      [&](Card& card, sqlite::ColumnReader& row) {
        visited = true;
        if (row.is_null(kRecipientColumn)) return visit(card, nullptr);
        Recipient recipient = db::read_recipient_at(row, kRecipientColumn);
        if (!row.error()) return visit(card, &recipient);
        // The card shows without what its recipient row would add.
        db::log_unreadable_row("recipient", card.card_id, *row.error());
        visit(card, nullptr);
      },
      card_ids);
}

}  // namespace

DbResult<void> SqliteRepository::for_each_card(const std::function<void(Card&, Recipient*)>& visit) {
  return locked([&](sqlite::Db db) {
    bool visited = false;
    const auto walk = [&] { return sqlite::one_snapshot(db, [&] { return walk_cards(db, visit, visited, nullptr); }); };
    return walk_bounded(db, visited, walk);
  });
}

DbResult<NewestCards> SqliteRepository::for_each_newest_card(std::size_t limit,
                                                             const std::function<void(Card&, Recipient*)>& visit) {
  return locked([&](sqlite::Db db) {
    return sqlite::one_snapshot(db, [&]() -> DbResult<NewestCards> {
      NewestCards newest;
      // Newest first, undated last, then by id: a total order the board's
      // own refines only among cards of one time.
      struct Top {
        std::string card_id;
        std::string name;
        std::optional<std::int64_t> updated;
      };
      auto top = db::readable_rows<Top>(
          db, "card",
          "SELECT card_id, IFNULL(recipient_name, ''), last_updated_at FROM cards "
          "ORDER BY last_updated_at IS NULL, last_updated_at DESC, card_id LIMIT ?1",
          [](sqlite::ColumnReader& r) {
            return Top{r.text(0), r.text(1), r.optional_int64(2)};
          },
          static_cast<std::int64_t>(limit) + 1);  // one past: whether there are more
      if (!top) return std::unexpected(std::move(top.error()));
      newest.all = top->size() <= limit;
      if (!newest.all) top->pop_back();
      if (!top->empty()) {
        newest.last_card_id = top->back().card_id;
        newest.last_updated_at = top->back().updated;
      }
      // Written by the JSON writer: every text reaches SQLite as the one
      // bound value, whatever it holds.
      auto names = nlohmann::json::array();
      for (const Top& card : *top) names.push_back(card.name);
      auto ids = db::readable_rows<std::string>(
          db, "card", "SELECT card_id FROM cards WHERE IFNULL(recipient_name, '') IN (SELECT value FROM json_each(?1))",
          [](sqlite::ColumnReader& r) { return r.text(0); },
          names.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      if (!ids) return std::unexpected(std::move(ids.error()));
      auto wanted = nlohmann::json::array();
      for (const Top& card : *top) wanted.push_back(card.card_id);
      for (std::string& id : *ids) wanted.push_back(std::move(id));
      const std::string card_ids = wanted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      bool visited = false;
      auto walked = walk_cards(
          db,
          [&](Card& card, Recipient* recipient) {
            ++newest.visited;
            visit(card, recipient);
          },
          visited, &card_ids);
      if (!walked) return std::unexpected(std::move(walked.error()));
      return newest;
    });
  });
}

DbResult<std::int64_t> SqliteRepository::count_cards() {
  return locked([&](sqlite::Db db) { return sqlite::count(db, "SELECT COUNT(*) FROM cards"); });
}

DbResult<std::optional<Card>> SqliteRepository::get_card(std::string_view card_id) {
  return on_one_snapshot([&](sqlite::Db db) -> DbResult<std::optional<Card>> {
    auto card = sqlite::query_first(db, fmt::format("SELECT {} FROM cards WHERE card_id = ?1", db::kCardColumns),
                                    db::read_card, card_id);
    if (!card || !*card) return card;
    if (auto filled = fill_card_lists(db, **card); !filled) return std::unexpected(std::move(filled.error()));
    return card;
  });
}

DbResult<std::optional<Card>> SqliteRepository::first_card_of_recipient(std::string_view recipient_id) {
  return on_one_snapshot([&](sqlite::Db db) -> DbResult<std::optional<Card>> {
    auto card = sqlite::query_first(
        db, fmt::format("SELECT {} FROM cards WHERE recipient_id = ?1 ORDER BY card_id LIMIT 1", db::kCardColumns),
        db::read_card, recipient_id);
    if (!card || !*card) return card;
    if (auto filled = fill_card_lists(db, **card); !filled) return std::unexpected(std::move(filled.error()));
    return card;
  });
}

DbResult<void> SqliteRepository::set_card_shipment_status(std::string_view card_id, std::string_view status) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE cards SET shipment_status = ?1 WHERE card_id = ?2", status, card_id);
  });
}

DbResult<void> SqliteRepository::set_card_issue_number(std::string_view card_id, std::int64_t issue_number) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE cards SET github_issue_number = ?1 WHERE card_id = ?2", issue_number, card_id);
  });
}

DbResult<std::optional<std::int64_t>> SqliteRepository::read_card_issue_number(std::string_view card_id) {
  return locked([&](sqlite::Db db) -> DbResult<std::optional<std::int64_t>> {
    auto row = sqlite::query_first(
        db, "SELECT github_issue_number FROM cards WHERE card_id = ?1",
        [](sqlite::ColumnReader& r) { return r.optional_issue_number(0); }, card_id);
    if (!row) return std::unexpected(std::move(row.error()));
    return row->value_or(std::nullopt);
  });
}

DbResult<std::int64_t> SqliteRepository::insert_note(std::string_view card_id, const Note& note) {
  return locked([&](sqlite::Db db) -> DbResult<std::int64_t> {
    auto inserted = sqlite::run(db, "INSERT INTO notes (card_id, note_date, content, author) VALUES (?1, ?2, ?3, ?4)",
                                card_id, note.note_date, note.content, note.author);
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    return sqlite3_last_insert_rowid(db);
  });
}

DbResult<std::vector<Note>> SqliteRepository::notes_for_card(std::string_view card_id) {
  return locked([&](sqlite::Db db) { return select_notes(db, card_id); });
}

DbResult<std::vector<UnsyncedNote>> SqliteRepository::unsynced_notes_for_card(std::string_view card_id) {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<UnsyncedNote>(
        db, "note",
        "SELECT rowid, note_date, content, author FROM notes WHERE card_id = ?1 AND synced_at IS NULL "
        "ORDER BY note_date ASC",
        db::read_unsynced_note, card_id);
  });
}

DbResult<std::vector<UnpostedIssueNote>> SqliteRepository::unposted_notes_on_issues() {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<UnpostedIssueNote>(
        db, "note",
        "SELECT n.rowid, n.note_date, n.content, n.author, c.card_id, c.github_issue_number FROM notes n "
        "JOIN cards c ON c.card_id = n.card_id WHERE n.synced_at IS NULL AND c.github_issue_number > 0 "
        "ORDER BY n.note_date ASC, n.rowid ASC",
        [](sqlite::ColumnReader& r) {
          UnsyncedNote note = db::read_unsynced_note(r);
          return UnpostedIssueNote{.card_id = r.text(4), .issue_number = r.int64(5), .note = std::move(note)};
        });
  });
}

DbResult<void> SqliteRepository::mark_note_synced(std::int64_t rowid, std::string_view synced_at) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE notes SET synced_at = ?1 WHERE rowid = ?2", synced_at, rowid);
  });
}

}  // namespace mw
