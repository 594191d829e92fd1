#pragma once
// Snapshots made into the board's cards the way the sync thread and the
// first board make each one, for tests that start from snapshots.

#include <chrono>
#include <string_view>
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

}  // namespace mw::test
