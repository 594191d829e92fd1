#pragma once
// SqliteRepository: the handle of the local database. It owns one SQLite
// connection behind one mutex; every operation takes the mutex for its whole
// run, so any thread may call any operation. Every operation is all or
// nothing: one of several statements runs them in one transaction, and its
// first error undoes them. Shared (std::shared_ptr) by every thread that
// touches the database and never closed explicitly.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "service/db/db_error.h"
#include "service/db/read_only_query.h"
#include "service/db/records.h"
#include "service/db/sqlite.h"

namespace mw {

template <class T>
using DbResult = std::expected<T, DbError>;

class SqliteRepository {
 public:
  // Opens (creating it when missing) the file and applies the missing
  // migrations. The folder must exist. A failure keeps nothing open.
  static DbResult<std::shared_ptr<SqliteRepository>> open(const std::filesystem::path& path);

  SqliteRepository(const SqliteRepository&) = delete;
  SqliteRepository& operator=(const SqliteRepository&) = delete;

  // Runs `body` with the repository held for the calling thread: the
  // operations it calls on this repository from this thread share one
  // transaction, committed when it returns, and each stays all or nothing on
  // its own (a failed one is undone and returns its error; the others stay).
  // Other threads' operations wait until it returns, so `body` must never wait
  // on the network or on a thread that uses this repository. When the
  // transaction cannot begin (another connection keeps the file locked past
  // the busy timeout), `body` does not run and the error is returned; a failed
  // commit keeps none of its writes. Inside another `in_one_transaction` it
  // simply joins that one.
  DbResult<void> in_one_transaction(const std::function<void()>& body);

  // Cards and notes.
  DbResult<void> upsert_card(const Card& card);
  // Stores each card as upsert_card does, all in one transaction, reading the
  // stored names and notes of all of them in one pass: the result of each
  // card, in order. A failed card is undone alone; the others stay. A card
  // whose stored row cannot be read is not written over (load_cards left it
  // out, so the record was built without it): its result is an error.
  std::vector<DbResult<void>> upsert_cards(std::span<const Card> cards);
  // Every card, in card_id order. A card row, product name or note that
  // cannot be read (a column of another type, text that is not UTF-8,
  // references over db::kMaxProductRefsBytes) is left out with a log line
  // naming its key, and costs nothing else; a statement that fails is the
  // error, never an empty list. The bulk reads below (for_each_card,
  // for_each_newest_card, list_products, for_each_serial_instance) do the same.
  DbResult<std::vector<Card>> load_cards();
  // Every card as load_cards gives it, with the recipient whose id is its
  // card_id (none: null, and so when its row cannot be read), handed over one at a time in card_id order from one
  // snapshot of the store, so no list of rows is held; `visit` may move from
  // both. It runs under the store's lock and must not use the store.
  DbResult<void> for_each_card(const std::function<void(Card&, Recipient*)>& visit);
  // The cards a newest-first board shows first, without reading every card:
  // the `limit` cards updated last (undated ones after them, then by
  // card_id) and every other card of one of their recipient names, handed
  // over as for_each_card does, from one snapshot.
  DbResult<NewestCards> for_each_newest_card(std::size_t limit, const std::function<void(Card&, Recipient*)>& visit);
  DbResult<std::int64_t> count_cards();
  DbResult<std::optional<Card>> get_card(std::string_view card_id);
  // The recipient's card with the lowest card_id, its lists filled.
  DbResult<std::optional<Card>> first_card_of_recipient(std::string_view recipient_id);
  DbResult<void> set_card_shipment_status(std::string_view card_id, std::string_view status);
  DbResult<void> set_card_issue_number(std::string_view card_id, std::int64_t issue_number);
  DbResult<std::optional<std::int64_t>> read_card_issue_number(std::string_view card_id);
  // The new note's row id, which marks it posted later.
  DbResult<std::int64_t> insert_note(std::string_view card_id, const Note& note);
  DbResult<std::vector<Note>> notes_for_card(std::string_view card_id);
  DbResult<std::vector<UnsyncedNote>> unsynced_notes_for_card(std::string_view card_id);
  // Every unposted note of a card that has an issue, in one pass.
  DbResult<std::vector<UnpostedIssueNote>> unposted_notes_on_issues();
  DbResult<void> mark_note_synced(std::int64_t rowid, std::string_view synced_at);
  // The card's posted notes, by row id: what a listing of its issue's
  // comments begun now can show, and so all a merge of it may remove.
  DbResult<std::vector<std::int64_t>> posted_note_ids(std::string_view card_id);
  // Brings the card's notes in line with `notes`, read from its issue; of the
  // posted notes the issue does not show, only those in `removable` go (see
  // repository_note_merge.cpp).
  DbResult<void> upsert_notes_for_card(std::string_view card_id, std::span<const Note> notes,
                                       std::span<const std::int64_t> removable);

  // Recipients.
  DbResult<void> upsert_recipient(const Recipient& recipient);
  DbResult<void> set_recipient_avatar_hash(std::string_view recipient_id, const std::optional<std::string>& hash);
  DbResult<void> set_recipient_avatar_gh_sha(std::string_view recipient_id, const std::optional<std::string>& sha);
  DbResult<void> set_recipient_discord_user_id(std::string_view recipient_id,
                                               const std::optional<std::string>& discord_user_id);
  DbResult<std::optional<Recipient>> get_recipient(std::string_view recipient_id);
  DbResult<std::vector<Recipient>> list_recipients();
  // Each recipient with a non-empty Discord user id, as (recipient id, user
  // id) in recipient order: all the avatar sync needs, without the whole
  // rows of every recipient.
  DbResult<std::vector<std::pair<std::string, std::string>>> recipient_discord_ids();

  // Products and units.
  DbResult<void> upsert_product(const Product& product);
  DbResult<std::vector<Product>> list_products();
  DbResult<std::optional<Product>> get_product(std::string_view product_id);
  DbResult<std::optional<Product>> find_product_by_name(std::string_view name);
  DbResult<void> delete_product(std::string_view product_id);
  DbResult<void> set_product_issue_number(std::string_view product_id, std::int64_t issue_number);
  // Only the image column: a worker that learns the address never rewrites
  // what others stored in the row meanwhile.
  DbResult<void> set_product_image_url(std::string_view product_id, std::string_view image_url);
  DbResult<void> upsert_serial_instance(const SerialInstance& unit);
  DbResult<std::vector<SerialInstance>> serials_for_product(std::string_view product_id);
  // Some product's unit with this serial: two products may share a serial,
  // so a unit the program acts on is read by get_product_unit.
  DbResult<std::optional<SerialInstance>> get_serial_instance(std::string_view serial_id);
  // The unit with this serial under this product. A unit is the pair: every
  // read and write of one names both.
  DbResult<std::optional<SerialInstance>> get_product_unit(std::string_view product_id, std::string_view serial_id);
  DbResult<void> set_serial_state(std::string_view product_id, std::string_view serial_id, std::string_view state,
                                  const std::optional<std::string>& assigned_card_id,
                                  const std::optional<std::string>& assigned_at);
  DbResult<std::vector<SerialInstance>> serials_for_card(std::string_view card_id);
  // Every stored unit, in serial order, handed over one at a time, so a bulk
  // reader keeps only what it needs of each row; `visit` may move from it.
  // It runs under the store's lock and must not use the store.
  DbResult<void> for_each_serial_instance(const std::function<void(SerialInstance&)>& visit);
  DbResult<std::int64_t> count_serial_instances();
  // Every unit assigned to some card, by card id: one pass where a
  // serials_for_card per card would read the whole table each time.
  DbResult<std::vector<SerialInstance>> assigned_serial_instances();
  DbResult<void> set_serial_issue_number(std::string_view product_id, std::string_view serial_id,
                                         std::int64_t issue_number);

  // Revisions: how a background pass (a sync step, a cascade, a fill) that
  // read rows, asked a remote service and now writes its result tells the
  // rows the user saved meanwhile. Each user save bumps its row's revision,
  // in the transaction that saves it, to the store's next revision number,
  // above every one given before; a row never saved holds 0. So one number,
  // revision_mark taken when a read begins, stands for the revisions of
  // every row that read sees: a row saved since holds a revision above it.
  // A bump of a row that is not stored changes nothing.
  DbResult<void> bump_revision(const RevisionKey& row);
  DbResult<std::int64_t> revision_mark();
  // 0 for a row not stored or never saved.
  DbResult<std::int64_t> row_revision(const RevisionKey& row);
  // The rows of one kind saved after `mark`, in one pass.
  DbResult<std::vector<RevisionKey>> saved_after(RevisionKey::Kind kind, std::int64_t mark);

  // The pending-edit queue. Queuing replaces an edit with the same entity id
  // and edit type, except "SaveNote" edits, which each carry a note of their
  // own and all stay queued.
  DbResult<void> enqueue_pending_edit(std::string_view entity_type, std::string_view entity_id,
                                      std::string_view edit_type, std::string_view payload);
  // Queues as enqueue_pending_edit does and answers the new edit's id. With
  // `tried_at`, the edit is written as tried once, at that time, in the same
  // write: an edit whose first try starts at once (and may be cut short by a
  // quit) never shows as untried to the flusher.
  DbResult<std::int64_t> queue_pending_edit(const NewPendingEdit& edit,
                                            std::optional<std::string_view> tried_at = std::nullopt);
  // The queued edit with this id, if it is still queued.
  DbResult<std::optional<PendingEdit>> get_pending_edit(std::int64_t id);
  // Queues each edit as enqueue_pending_edit would, one after the other (a
  // later edit replaces an earlier one of the same call), all in one
  // transaction and reading the queue once: the result of each edit, in
  // order. A failed edit is undone alone, keeping the edit it would have
  // replaced; the others stay.
  std::vector<DbResult<void>> enqueue_pending_edits(std::span<const NewPendingEdit> edits);
  DbResult<std::vector<PendingEdit>> list_pending_edits();
  DbResult<void> delete_pending_edit(std::int64_t id);
  // Deletes the queued edits of one kind of one entity (a row's queued issue
  // create, settled once its number is stored), live or dead.
  DbResult<void> delete_pending_edits_of(std::string_view entity_type, std::string_view entity_id,
                                         std::string_view edit_type);
  DbResult<void> record_pending_edit_failure(std::int64_t id, std::string_view attempted_at);
  DbResult<std::int64_t> count_pending_edits();  // live edits only
  DbResult<bool> count_pending_edits_for(std::string_view entity_type, std::string_view entity_id);
  // The ids for which count_pending_edits_for gives true, read in one pass
  // over the queue: asking for each entity would read the queue every time.
  DbResult<std::unordered_set<std::string>> entities_with_pending_edits(std::string_view entity_type);

  // For the debug bridge.
  DbResult<std::optional<std::int32_t>> get_archive_state(std::string_view card_id);
  // Deletes units whose serial id starts with "SNAGROVE-TEST-"; the number of
  // rows deleted, or an error text.
  std::expected<std::int64_t, std::string> delete_test_serial(std::string_view serial_id);
  // Runs a guarded read-only query on a connection of its own; the shared
  // connection stays free while it runs. The debug bridge's only way to
  // the store's rows.
  std::expected<QueryResult, std::string> run_read_only_query(std::string_view sql,
                                                              const ReadOnlyQueryLimits& limits = {});

 private:
  SqliteRepository(sqlite::Connection db, std::string file) : db_(std::move(db)), file_(std::move(file)) {}

  // Runs `f(sqlite::Db)` under the mutex, which the calling thread already
  // holds inside in_one_transaction.
  template <class F>
  auto locked(F&& f) {
    const sqlite::Db db{db_.get(), &statements_};
    if (holder_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return f(db);
    std::lock_guard lock(mutex_);
    return f(db);
  }

  // Runs `f(sqlite::Db)` under the mutex, its statements all or nothing.
  template <class F>
  auto atomically(F&& f) {
    return locked([&](sqlite::Db db) { return sqlite::all_or_nothing(db, [&] { return f(db); }); });
  }

  // Runs `f(sqlite::Db)` under the mutex, its reads on one snapshot of the file.
  template <class F>
  auto on_one_snapshot(F&& f) {
    return locked([&](sqlite::Db db) { return sqlite::one_snapshot(db, [&] { return f(db); }); });
  }

  std::mutex mutex_;
  // The thread inside in_one_transaction, which holds `mutex_`; only that
  // thread ever finds its own id here.
  std::atomic<std::thread::id> holder_{};
  sqlite::Connection db_;
  sqlite::StatementCache statements_;  // after db_, so its statements are finalized before the close
  std::string file_;                   // the database file's absolute name, for the read-only connection
  // The card count of the last load_cards, so the next one sizes its list
  // once instead of growing it (10,000 cards are 5 MB of records).
  std::size_t card_count_hint_ = 0;
};

}  // namespace mw
