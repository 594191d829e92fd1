#pragma once
// Snapshots made into the board's cards the way the sync thread and the
// first board make each one, and cards handed over as they do it, for tests
// that start from snapshots or cards.

#include <chrono>
#include <string_view>
#include <utility>
#include <vector>

#include "app/board/projection.h"

namespace mw::test {

inline std::vector<CardViewModel> project_board_cards(std::vector<CardSnapshot> snapshots, std::string_view store_slug,
                                                      std::chrono::sys_seconds now, const AvatarFiles& avatars = {}) {
  std::vector<CardViewModel> models;
  models.reserve(snapshots.size());
  for (CardSnapshot& snapshot : snapshots)
    models.push_back(project_board_card(std::move(snapshot), store_slug, now, avatars));
  return models;
}

// The cards as changes against an empty board (every card changed), as the
// first board and a sync result without the board's prints hand them over.
inline BoardChanges every_card_changed(std::vector<CardViewModel> cards) {
  BoardChangesBuilder changes(/*shown=*/nullptr, cards.size());
  for (CardViewModel& card : cards) changes.add(std::move(card));
  return std::move(changes).finish();
}

}  // namespace mw::test
