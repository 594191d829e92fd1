#include "app/board/archive.h"

#include <algorithm>
#include <bit>

#include "platform/debug_form.h"
#include "platform/known_folders.h"
#include "platform/log.h"
#include "platform/temp_file.h"

namespace mw {
namespace {

std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t digest_of(std::span<const CardKeyStatus> cards) {
  std::vector<std::uint64_t> digests;
  digests.reserve(cards.size());
  for (const CardKeyStatus& card : cards) digests.push_back(archive_card_digest(card.key, card.status));
  return archive_pass_digest(digests);
}

// The records of a pass's cards found in a probe or two of a hash table
// rather than by a walk down the tree of string keys each, which cost the
// pass over 10,000 cards most of its time in cache misses.
class PassIndex {
 public:
  using Iterator = ArchiveStore::Records::iterator;

  PassIndex(ArchiveStore::Records& records, std::size_t cards)
      : slots_(std::bit_ceil(2 * (records.size() + cards) + 1)), mask_(slots_.size() - 1) {
    for (auto it = records.begin(); it != records.end(); ++it) slot(it->first) = Slot{hash(it->first), it};
  }

  // The key's record when it has one (else `fill` it with the one made).
  std::optional<Iterator> find(std::string_view key) {
    current_ = &slot(key);
    if (current_->hash == 0) return std::nullopt;
    return current_->record;
  }
  void fill(std::string_view key, Iterator record) { *current_ = Slot{hash(key), record}; }

 private:
  struct Slot {
    std::size_t hash = 0;  // 0: empty
    Iterator record;
  };
  static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key) | 1; }
  Slot& slot(std::string_view key) {
    const std::size_t h = hash(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.hash == 0 || (s.hash == h && s.record->first == key)) return s;
    }
  }

  std::vector<Slot> slots_;
  std::size_t mask_;
  Slot* current_ = nullptr;
};

}  // namespace

std::uint64_t archive_card_digest(std::string_view key, std::string_view status) {
  const std::hash<std::string_view> hash;
  return mix(mix(hash(key) + key.size()) ^ hash(status));
}

std::uint64_t archive_pass_digest(std::span<const std::uint64_t> card_digests) {
  std::uint64_t digest = mix(card_digests.size() + 0x9E3779B97F4A7C15ULL);
  for (const std::uint64_t card : card_digests) digest = mix(digest ^ card);
  return digest;
}

ArchiveRecord archive_rule(std::string_view status, const std::optional<ArchiveRecord>& existing,
                           std::chrono::sys_seconds now) {
  if (existing && existing->manual_unarchive_override) {
    return ArchiveRecord{.manual_unarchive_override = true};
  }
  // A card archived by hand or by the rule keeps its state whatever its
  // status becomes.
  if (existing && (existing->auto_archived || existing->state != ArchiveState::Active)) return *existing;
  if (status == "Returned") {
    return ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = now, .auto_archived = true};
  }
  return ArchiveRecord{};
}

ArchiveRecord promote_if_due(ArchiveRecord record, std::chrono::sys_seconds now) {
  if (record.state == ArchiveState::ToBeArchived && record.archived_at && now >= *record.archived_at &&
      now - *record.archived_at >= kArchiveDelay) {
    record.state = ArchiveState::Archived;
  }
  return record;
}

std::filesystem::path archive_store_path() {
  std::filesystem::path base;
  if (auto local = platform::local_app_data_dir()) {
    base = std::move(*local);
  } else {
    std::error_code ec;
    base = std::filesystem::current_path(ec);
  }
  return base / "merro-win" / "archive_store.json";
}

ArchiveStore ArchiveStore::load(std::filesystem::path path) {
  ArchiveStore store;
  if (auto text = platform::read_file(path, kArchiveFileMaxBytes)) {
    std::vector<std::string> invalid_keys;
    if (auto records = archive_records_from_json(*text, &invalid_keys, &store.unreadable_)) {
      store.records_ = std::move(*records);
      for (const std::string& key : invalid_keys) {
        logf("[archive] Skipping invalid archive record {}", debug_quoted(key));
      }
      store.keep_original_ = !invalid_keys.empty();
      store.saved_ = !store.keep_original_;
    } else {
      logf("[archive] {} is not a valid archive store; read as empty", path.string());
      store.keep_original_ = true;
    }
  } else {
    // A file that is there but cannot be read is kept as well.
    std::error_code ec;
    store.keep_original_ = std::filesystem::exists(path, ec) || (ec && ec != std::errc::no_such_file_or_directory);
    if (store.keep_original_) logf("[archive] Could not read {}: {}", path.string(), text.error());
  }
  store.path_ = std::move(path);
  return store;
}

void ArchiveStore::save() const {
  if (!path_) return;
  if (keep_original_) {
    // The records a run could not read stay in the copy, for the user to
    // mend; without it nothing is written over the file.
    std::filesystem::path bad = *path_;
    bad += ".bad";
    std::error_code ec;
    ec = platform::copy_file_privately(*path_, bad, kArchiveFileMaxBytes);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      logf("[archive] Could not keep {} as {}: {}", path_->string(), bad.string(), ec.message());
      saved_ = false;
      return;
    }
    if (!ec) logf("[archive] Kept the file read with errors as {}", bad.string());
    keep_original_ = false;
  }
  saved_ = platform::write_file_atomically(*path_, archive_records_to_json(records_, unreadable_)).has_value();
}

// The user's own choice for the card: it takes the place of a record the
// file held but could not be read.
ArchiveRecord& ArchiveStore::record(std::string_view key) {
  if (const auto kept = unreadable_.find(key); kept != unreadable_.end()) unreadable_.erase(kept);
  auto it = records_.find(key);
  if (it == records_.end()) it = records_.emplace(std::string(key), ArchiveRecord{}).first;
  return it->second;
}

ArchiveStore::Records::iterator ArchiveStore::apply_rule(Records::iterator at, bool found, std::string_view key,
                                                         std::string_view status, std::chrono::sys_seconds now,
                                                         bool& changed) {
  const ArchiveRecord result =
      archive_rule(status, found ? std::optional<ArchiveRecord>(at->second) : std::nullopt, now);
  if (!found) {
    at = records_.emplace_hint(at, std::string(key), result);
    changed = true;
  } else if (!(at->second == result)) {
    at->second = result;
    changed = true;
  }
  if (changed) ++changes_;
  return at;
}

void ArchiveStore::apply_rule_to_all(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now, bool& changed,
                                     std::vector<ArchiveState>& states) {
  PassIndex index(records_, cards.size());
  states.reserve(states.size() + cards.size());
  for (const CardKeyStatus& card : cards) {
    // The rule never writes over a record it could not read: the card shows
    // as a card without one.
    if (unreadable(card.key)) {
      states.push_back(ArchiveState::Active);
      continue;
    }
    const std::optional<Records::iterator> found = index.find(card.key);
    const auto at = apply_rule(found.value_or(records_.end()), found.has_value(), card.key, card.status, now, changed);
    if (!found) index.fill(card.key, at);
    states.push_back(at->second.state);
  }
}

ArchiveRecord ArchiveStore::evaluate(std::string_view key, std::string_view status, std::chrono::sys_seconds now) {
  if (unreadable(key)) {
    save();
    return ArchiveRecord{};
  }
  bool changed = false;
  const auto at = records_.lower_bound(key);
  ArchiveRecord result = apply_rule(at, at != records_.end() && at->first == key, key, status, now, changed)->second;
  save();
  return result;
}

const std::vector<ArchiveState>* ArchiveStore::settled_states(std::uint64_t digest, std::size_t count) const {
  // A file left unwritten is written by the next full pass.
  if (!saved_ && path_) return nullptr;
  if (!settled_pass_ || settled_pass_->cards != digest || settled_pass_->changes != changes_ ||
      settled_pass_->states.size() != count)
    return nullptr;
  return &settled_pass_->states;
}

std::vector<ArchiveState> ArchiveStore::evaluate_all(std::span<const CardKeyStatus> cards,
                                                     std::chrono::sys_seconds now) {
  return evaluate_all(cards, now, digest_of(cards));
}

std::vector<ArchiveState> ArchiveStore::evaluate_all(std::span<const CardKeyStatus> cards, std::chrono::sys_seconds now,
                                                     std::uint64_t digest) {
  if (const std::vector<ArchiveState>* settled = settled_states(digest, cards.size())) return *settled;
  std::vector<ArchiveState> states;
  bool changed = false;
  apply_rule_to_all(cards, now, changed, states);
  // Writing 10,000 unchanged records again would cost each sync result more
  // than the rule itself.
  if (changed || !saved_) save();
  if (changed) {
    settled_pass_.reset();
  } else {
    settled_pass_ = LastPass{.cards = digest, .changes = changes_, .states = states};
  }
  return states;
}

void ArchiveStore::archive(std::string_view key, std::chrono::sys_seconds now) {
  ++changes_;
  record(key) = ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = now};
  save();
}

void ArchiveStore::archive_now(std::string_view key) {
  ++changes_;
  const auto it = records_.find(key);
  if (it != records_.end() && it->second.state == ArchiveState::ToBeArchived) {
    it->second.state = ArchiveState::Archived;
  }
  save();
}

void ArchiveStore::unarchive(std::string_view key) {
  ++changes_;
  record(key) = ArchiveRecord{.manual_unarchive_override = true};
  save();
}

void ArchiveStore::undo(std::string_view key) {
  ++changes_;
  const auto it = records_.find(key);
  if (it != records_.end()) it->second = ArchiveRecord{};
  save();
}

void ArchiveStore::promote_due(std::chrono::sys_seconds now) {
  ++changes_;
  for (auto& [key, record] : records_) record = promote_if_due(record, now);
  save();
}

void ArchiveStore::complete_pending() {
  ++changes_;
  bool archived = false;
  for (auto& [key, record] : records_) {
    if (record.state != ArchiveState::ToBeArchived) continue;
    record.state = ArchiveState::Archived;
    archived = true;
  }
  // A pass that archives nothing over a file that holds every record leaves
  // the file as it is: at start its write stands between the stored cards
  // and the first frame that shows them.
  if (archived || !saved_) save();
}

ArchiveState ArchiveStore::state_of(std::string_view key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? ArchiveState::Active : it->second.state;
}

ArchiveStore ArchiveStore::in_memory_copy(std::span<const CardKeyStatus> cards) const {
  ArchiveStore copy;
  for (const CardKeyStatus& card : cards) {
    if (const auto it = records_.find(card.key); it != records_.end()) copy.records_.insert(*it);
    if (const auto it = unreadable_.find(card.key); it != unreadable_.end()) copy.unreadable_.insert(*it);
  }
  return copy;
}

std::vector<ArchiveState> ArchiveStore::evaluate_at_startup(std::span<const CardKeyStatus> cards,
                                                            std::chrono::sys_seconds now) {
  // Writing 10,000 records costs more than the rule; the pass writes them once.
  bool changed = false;
  std::vector<ArchiveState> states;
  apply_rule_to_all(cards, now, changed, states);
  if (changed) saved_ = false;
  complete_pending();
  // Each card's state as the store now holds it (a later card of the same
  // key may have changed its record).
  std::ranges::transform(cards, states.begin(), [this](const CardKeyStatus& card) { return state_of(card.key); });
  return states;
}

}  // namespace mw
