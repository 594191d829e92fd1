#include "app/board/archive.h"

#include "platform/known_folders.h"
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
  if (auto text = platform::read_file(path)) {
    if (auto records = archive_records_from_json(*text)) store.records_ = std::move(*records);
  }
  store.path_ = std::move(path);
  return store;
}

void ArchiveStore::save() const {
  if (!path_) return;
  saved_ = platform::write_file_atomically(*path_, archive_records_to_json(records_)).has_value();
}

ArchiveRecord& ArchiveStore::record(std::string_view key) {
  auto it = records_.find(key);
  if (it == records_.end()) it = records_.emplace(std::string(key), ArchiveRecord{}).first;
  return it->second;
}

const ArchiveRecord& ArchiveStore::apply_rule(std::string_view key, std::string_view status,
                                              std::chrono::sys_seconds now, bool& changed) {
  auto it = records_.lower_bound(key);
  const bool found = it != records_.end() && it->first == key;
  const ArchiveRecord result =
      archive_rule(status, found ? std::optional<ArchiveRecord>(it->second) : std::nullopt, now);
  if (!found) {
    it = records_.emplace_hint(it, std::string(key), result);
    changed = true;
  } else if (!(it->second == result)) {
    it->second = result;
    changed = true;
  }
  if (changed) ++changes_;
  return it->second;
}

ArchiveRecord ArchiveStore::evaluate(std::string_view key, std::string_view status, std::chrono::sys_seconds now) {
  bool changed = false;
  ArchiveRecord result = apply_rule(key, status, now, changed);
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
  states.reserve(cards.size());
  bool changed = false;
  for (const CardKeyStatus& card : cards) states.push_back(apply_rule(card.key, card.status, now, changed).state);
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

void ArchiveStore::archive_pending() {
  ++changes_;
  for (auto& [key, record] : records_) {
    if (record.state == ArchiveState::ToBeArchived) record.state = ArchiveState::Archived;
  }
}

void ArchiveStore::complete_pending() {
  archive_pending();
  save();
}

ArchiveState ArchiveStore::state_of(std::string_view key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? ArchiveState::Active : it->second.state;
}

std::vector<ArchiveState> ArchiveStore::evaluate_at_startup(std::span<const CardKeyStatus> cards,
                                                            std::chrono::sys_seconds now) {
  // Writing 10,000 records costs more than the rule; the pass writes them once.
  // The records stay where they are in the map, so each card's is looked up
  // once.
  std::vector<const ArchiveRecord*> records;
  records.reserve(cards.size());
  bool changed = false;
  for (const CardKeyStatus& card : cards) records.push_back(&apply_rule(card.key, card.status, now, changed));
  archive_pending();
  save();
  std::vector<ArchiveState> states;
  states.reserve(cards.size());
  for (const ArchiveRecord* record : records) states.push_back(record->state);
  return states;
}

std::vector<ArchiveState> startup_archive_states(ArchiveStore& store, std::span<const CardKeyStatus> cards,
                                                 std::chrono::sys_seconds now) {
  return store.evaluate_at_startup(cards, now);
}

std::pair<std::vector<CardViewModel>, int> filter_archived(const std::vector<CardViewModel>& cards,
                                                           bool show_archived) {
  std::pair<std::vector<CardViewModel>, int> result{{}, 0};
  for (const CardViewModel& card : cards) {
    if (hidden_by_archive(card.archive_state, show_archived)) {
      ++result.second;
    } else {
      result.first.push_back(card);
    }
  }
  return result;
}

}  // namespace mw
