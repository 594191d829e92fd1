#include "app/board/archive.h"

#include "platform/known_folders.h"
#include "platform/temp_file.h"

namespace mw {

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
  (void)platform::write_file_atomically(*path_, archive_records_to_json(records_));
}

ArchiveRecord& ArchiveStore::record(std::string_view key) {
  auto it = records_.find(key);
  if (it == records_.end()) it = records_.emplace(std::string(key), ArchiveRecord{}).first;
  return it->second;
}

ArchiveRecord ArchiveStore::apply_rule(std::string_view key, std::string_view status, std::chrono::sys_seconds now) {
  const auto it = records_.find(key);
  const std::optional<ArchiveRecord> existing =
      it == records_.end() ? std::nullopt : std::optional<ArchiveRecord>(it->second);
  return record(key) = archive_rule(status, existing, now);
}

ArchiveRecord ArchiveStore::evaluate(std::string_view key, std::string_view status, std::chrono::sys_seconds now) {
  ArchiveRecord result = apply_rule(key, status, now);
  save();
  return result;
}

std::vector<ArchiveState> ArchiveStore::evaluate_all(std::span<const CardKeyStatus> cards,
                                                     std::chrono::sys_seconds now) {
  std::vector<ArchiveState> states;
  states.reserve(cards.size());
  for (const CardKeyStatus& card : cards) states.push_back(apply_rule(card.key, card.status, now).state);
  save();
  return states;
}

void ArchiveStore::archive(std::string_view key, std::chrono::sys_seconds now) {
  record(key) = ArchiveRecord{.state = ArchiveState::ToBeArchived, .archived_at = now};
  save();
}

void ArchiveStore::archive_now(std::string_view key) {
  const auto it = records_.find(key);
  if (it != records_.end() && it->second.state == ArchiveState::ToBeArchived) {
    it->second.state = ArchiveState::Archived;
  }
  save();
}

void ArchiveStore::unarchive(std::string_view key) {
  record(key) = ArchiveRecord{.manual_unarchive_override = true};
  save();
}

void ArchiveStore::undo(std::string_view key) {
  const auto it = records_.find(key);
  if (it != records_.end()) it->second = ArchiveRecord{};
  save();
}

void ArchiveStore::promote_due(std::chrono::sys_seconds now) {
  for (auto& [key, record] : records_) record = promote_if_due(record, now);
  save();
}

void ArchiveStore::complete_pending() {
  for (auto& [key, record] : records_) {
    if (record.state == ArchiveState::ToBeArchived) record.state = ArchiveState::Archived;
  }
  save();
}

ArchiveState ArchiveStore::state_of(std::string_view key) const {
  const auto it = records_.find(key);
  return it == records_.end() ? ArchiveState::Active : it->second.state;
}

std::vector<ArchiveState> startup_archive_states(ArchiveStore& store, std::span<const CardKeyStatus> cards,
                                                 std::chrono::sys_seconds now) {
  store.evaluate_all(cards, now);
  store.complete_pending();
  std::vector<ArchiveState> states;
  states.reserve(cards.size());
  for (const CardKeyStatus& card : cards) states.push_back(store.state_of(card.key));
  return states;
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
