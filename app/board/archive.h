#pragma once
// The archive store: one archive record per card key (the recipient name the
// card row shows), the archive rule that marks returned cards, and the file
// "archive_store.json" that keeps the records between runs. Part of the
// dashboard state, so UI thread only; the caller passes the wall-clock time.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/board/view_model.h"

namespace mw {

struct ArchiveRecord {
  ArchiveState state = ArchiveState::Active;
  std::optional<std::chrono::sys_seconds> archived_at;
  bool auto_archived = false;
  bool manual_unarchive_override = false;

  bool operator==(const ArchiveRecord&) const = default;
};

// A marked card becomes archived this long after it was marked.
inline constexpr std::chrono::seconds kArchiveDelay{43200};

// One card row as the archive rule sees it.
struct CardKeyStatus {
  std::string_view key;     // the row's recipient name
  std::string_view status;  // the row's status text
};

class ArchiveStore {
 public:
  using Records = std::map<std::string, ArchiveRecord, std::less<>>;
  // The records of the file that could not be read, each as its JSON text.
  using UnreadableRecords = std::map<std::string, std::string, std::less<>>;

  // A store that lives in memory only.
  ArchiveStore() = default;
  // The valid records of the file at `path`: none when it is missing,
  // unreadable or not a JSON object; an invalid record is skipped with a log
  // line naming its key, and kept as it is: no pass writes a record over it,
  // and every save writes it back (the user's own archive or unarchive of
  // that card replaces it). Saves go to `path` either way.
  static ArchiveStore load(std::filesystem::path path);

  // Writes every record to the file through a temporary file renamed over it,
  // so a crash mid-write leaves the old file whole. Failures are ignored. The
  // first save over a file read with errors copies it to `<path>.bad` first,
  // and writes nothing when that copy fails.
  void save() const;

  // Applies the archive rule to one card, stores and saves the result.
  ArchiveRecord evaluate(std::string_view key, std::string_view status, std::chrono::sys_seconds now);
  // `evaluate` for every card of a pass (start-up, a sync or refresh-all
  // result), in order, then one save: the file ends as after one save per
  // card (a pass that changes no record leaves the file as it is). Returns
  // each card's new state.
  std::vector<ArchiveState> evaluate_all(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now);
  // The same for a caller that knows the cards' `archive_pass_digest`.
  std::vector<ArchiveState> evaluate_all(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now,
                                         std::uint64_t digest);
  // What `evaluate_all` would return for cards of this digest without
  // reading a record: the states of the last pass over such cards, when
  // that pass changed nothing and no record changed since (the rule, once
  // applied, holds); else nothing.
  const std::vector<ArchiveState>* settled_states(std::uint64_t digest, std::size_t count) const;

  void archive(std::string_view key, std::chrono::sys_seconds now);
  void archive_now(std::string_view key);
  void unarchive(std::string_view key);
  void undo(std::string_view key);
  void promote_due(std::chrono::sys_seconds now);
  void complete_pending();
  // The start-up pass: every card evaluated (`evaluate_all` without its
  // save), then `complete_pending`, so the store is written once (not at
  // all when no record changed and the file holds them) and every marked
  // card is archived at once. Returns each card's state as the store then
  // holds it.
  std::vector<ArchiveState> evaluate_at_startup(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now);

  ArchiveState state_of(std::string_view key) const;
  // A store in memory only that holds this store's records of the cards'
  // keys: a pass over those cards there gives them the states a pass here
  // would, and writes nothing.
  ArchiveStore in_memory_copy(std::span<const CardKeyStatus> cards) const;
  // How many times a record of this store changed (a copy starts from its
  // original's count): a store whose count is still the one a copy was
  // taken at has not changed since.
  std::uint64_t change_count() const { return changes_; }
  const Records& records() const { return records_; }
  const UnreadableRecords& unreadable_records() const { return unreadable_; }
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  ArchiveRecord& record(std::string_view key);
  // Applies the rule to the card's record, found at `at` or else to be
  // inserted there; sets `changed` when it is new or different. Returns
  // where it is.
  Records::iterator apply_rule(Records::iterator at, bool found, std::string_view key, std::string_view status,
                               std::chrono::sys_seconds now, bool& changed);
  // `apply_rule` for each card in order: appends to `states` the state each
  // card got (a later card of the same key may change its record again).
  void apply_rule_to_all(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now, bool& changed,
                         std::vector<ArchiveState>& states);

  // A pass of `evaluate_all` that changed nothing: a digest of its cards,
  // the count of record changes it ended at, and the states it returned.
  struct LastPass {
    std::uint64_t cards = 0;
    std::uint64_t changes = 0;
    std::vector<ArchiveState> states;
  };

  // Whether the card's record is one the file held but could not be read.
  bool unreadable(std::string_view key) const { return !unreadable_.empty() && unreadable_.contains(key); }

  std::optional<std::filesystem::path> path_;
  Records records_;
  UnreadableRecords unreadable_;
  mutable bool saved_ = false;            // the file holds exactly `records_`
  mutable bool keep_original_ = false;    // the file was read with errors and not yet kept
  std::uint64_t changes_ = 0;             // counts every change of a record
  std::optional<LastPass> settled_pass_;  // the last pass, when it changed nothing
};

// A digest of one card as the rule reads it (key and status), and of a
// pass's cards in order from theirs; equal digests stand for equal cards.
std::uint64_t archive_card_digest(std::string_view key, std::string_view status);
std::uint64_t archive_pass_digest(std::span<const std::uint64_t> card_digests);

// The store's file, read and kept as ".bad" only up to this size: past it,
// or when it is no regular file, it is read as a bad one.
inline constexpr std::size_t kArchiveFileMaxBytes = 64 * 1024 * 1024;

// The place of the store's file: "merro-win/archive_store.json" in the local
// application-data folder (the current folder when there is none).
std::filesystem::path archive_store_path();

// The new record of a card from its status and its current record.
ArchiveRecord archive_rule(std::string_view status, const std::optional<ArchiveRecord>& existing,
                           std::chrono::sys_seconds now);
// The record made Archived once it has been marked for twelve hours.
ArchiveRecord promote_if_due(ArchiveRecord record, std::chrono::sys_seconds now);

// Whether the board hides a card in `state`.
inline bool hidden_by_archive(ArchiveState state, bool show_archived) {
  return !show_archived && state == ArchiveState::Archived;
}

// The file's text of the records (with the unreadable ones as they were
// read, in key order among them), and the valid records of a file's text,
// read by the one JSON reader record by record (nothing when the text is not
// a JSON object); the keys of the records that were skipped as invalid go to
// `invalid_keys`, and with `unreadable` each such record's text as it stood
// in the file. A record with a member given twice is invalid, and so is every
// record of a card named twice: which one holds is not the reader's to guess.
std::string archive_records_to_json(const ArchiveStore::Records& records,
                                    const ArchiveStore::UnreadableRecords& unreadable = {});
std::optional<ArchiveStore::Records> archive_records_from_json(std::string_view text,
                                                               std::vector<std::string>* invalid_keys = nullptr,
                                                               ArchiveStore::UnreadableRecords* unreadable = nullptr);

}  // namespace mw
