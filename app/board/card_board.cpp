#include "app/board/card_board.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "app/dashboard/window_rows.h"

namespace mw {

void CardBoard::assign(std::vector<CardViewModel> models, bool keep_archive_states) {
  std::vector<SharedRow<CardData>> rows(models.size());
  // A sync hands the cards over in the same order each time; the key map is
  // built only for cards that moved.
  std::unordered_map<std::string_view, std::size_t> old_by_key;
  for (std::size_t i = 0; i < models.size(); ++i) {
    std::optional<std::size_t> old;
    if (i < models_.size() && models_[i].package_id == models[i].package_id) {
      old = i;
    } else {
      if (old_by_key.empty()) {
        for (std::size_t j = models_.size(); j-- > 0;) old_by_key[models_[j].package_id] = j;
      }
      if (const auto found = old_by_key.find(models[i].package_id); found != old_by_key.end()) old = found->second;
    }
    if (!old) continue;
    if (keep_archive_states) models[i].archive_state = models_[*old].archive_state;
    if (rows_[*old] && models_[*old] == models[i]) rows[i] = rows_[*old];
  }
  models_ = std::move(models);
  rows_ = std::move(rows);
}

void CardBoard::edit(std::size_t i, const std::function<void(CardViewModel&)>& change) {
  change(models_[i]);
  rows_[i].reset();
}

std::size_t CardBoard::edit_if(const std::function<bool(const CardViewModel&)>& pick,
                               const std::function<void(CardViewModel&)>& change) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < models_.size(); ++i) {
    if (!pick(models_[i])) continue;
    edit(i, change);
    ++count;
  }
  return count;
}

std::optional<std::size_t> CardBoard::find(std::string_view package_id) const {
  const auto found = std::ranges::find(models_, package_id, &CardViewModel::package_id);
  if (found == models_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - models_.begin());
}

const SharedRow<CardData>& CardBoard::row(std::size_t i) const {
  SharedRow<CardData>& row = rows_[i];
  if (!row) row = std::make_shared<const CardData>(view_model_to_card_data(models_[i]));
  return row;
}

std::vector<SharedRow<CardData>> CardBoard::rows_at(std::span<const std::size_t> indices) const {
  std::vector<SharedRow<CardData>> rows;
  rows.reserve(indices.size());
  for (std::size_t i : indices) rows.push_back(row(i));
  return rows;
}

}  // namespace mw
