#pragma once
// The card projection: stored card snapshots to the dashboard's view models.
// Settles the contact line, avatar letter and file, stale flag, partial-data
// warning, store links and the short item status; then what the sync thread
// read from the store (issue link, unit flags, item facts, notes). Runs on
// the sync thread and the first board's worker, never on the UI thread; pure
// apart from the avatar file test, which the caller supplies.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/view_model.h"
#include "app/core/card_snapshot.h"
#include "app/core/service_client.h"

namespace mw {

// Where a recipient's cached avatar would be and whether a file is there.
// Without `cache_path` no card gets an avatar.
struct AvatarFiles {
  std::function<std::optional<std::filesystem::path>(std::string_view discord_user_id)> cache_path;
  std::function<bool(const std::filesystem::path&)> exists = [](const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  };
};

// The Discord avatars cached in `folder` (none: no card has one), listed
// once here so that a read of every card asks the disk once, not once per
// card. Only names the files; nothing is opened or decoded. Any thread.
AvatarFiles cached_avatar_files(const std::optional<std::filesystem::path>& folder);

// A card is stale once its stored data is more than this old.
inline constexpr std::chrono::seconds kStaleAfter{43200};

// The board's card of a finished snapshot at `now`, projected and completed
// from the store's facts the snapshot carries; its texts and lists move into
// the view model. Reads nothing from the store. The program's readers pass
// the avatar cache (`cached_avatar_files`); without it every card shows its
// initial.
CardViewModel project_board_card(CardSnapshot snapshot, std::string_view store_slug, std::chrono::sys_seconds now,
                                 const AvatarFiles& avatars);
// Every stored card (for_each_card_snapshot), each snapshot projected as it
// is read, as changes to the board `shown` describes (none: every card
// changed), for `CardBoard::apply`: a card equal to the one the board holds
// under its key is left out as soon as it is made. The index of the changed
// cards is made here, with every mode's order when all changed. A failed
// read of the store fails the whole result.
DbResult<BoardChanges> read_board_changes(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                          std::string_view store_slug, std::chrono::sys_seconds now,
                                          const BoardPrints* shown, const AvatarFiles& avatars);
// The short label of a status for a card's items: "Shipped", "Delivered",
// "Returning", "Returned"; nothing for any other status.
std::optional<std::string> item_status_label(std::string_view status);

struct ItemStatus {
  std::string label;
  std::string date;
  std::vector<std::string> products;
};
// The item status of a card, from its status, status date and product names
// (its own snapshot's, as long as no item was taken off it); empty when the
// status has no label.
ItemStatus item_status_of(const CardViewModel& card);

}  // namespace mw
