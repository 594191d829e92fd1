#pragma once
// Between the dashboard's values and the window: card view models to the
// window's card rows and back, chip values to chip rows, archive states onto
// rows, and the one place where a computed board is written into the
// window. UI thread only.

#include <chrono>
#include <span>
#include <vector>

#include "app/dashboard/archive.h"
#include "app/dashboard/chips.h"
#include "app/dashboard/discovery.h"
#include "app/dashboard/filters.h"
#include "app/dashboard/view_model.h"
#include "app/window/rows.h"

namespace mw {

class MainWindow;
class SqliteRepository;

// The window row of a view model: texts, flags, labels, the avatar image
// decoded from `avatar_path`, notes and item squares (read from the stored
// card when a repository is given).
CardData view_model_to_card_data(const CardViewModel& vm, SqliteRepository* repository);
// A view model rebuilt from what a row shows: name, status, status date,
// items, package id, archive state, contact line, links, purpose and the
// unassigned-units flag. Its recipient id is empty.
CardViewModel card_data_to_view_model(const CardData& row);

// Puts the rows into the window's `cards` model: row by row when the count is
// unchanged, else as new rows.
void update_cards_model(MainWindow& window, std::vector<CardData> rows);

inline Argb argb_of(Rgb color) { return Argb{color.argb()}; }
StatusChip status_chip_row(const Chip& chip);
std::vector<StatusChip> initial_status_chip_rows();
// Rebuilds `status-chips` from every row and the current mode's filters.
void update_status_chips(MainWindow& window, const DiscoveryState& discovery, std::span<const CardData> all_cards);

// Evaluates every row's archive rule in one pass (one save) and copies the
// states into the rows. At start-up marked cards are archived at once.
void evaluate_archive_states(std::vector<CardData>& rows, ArchiveStore& store, std::chrono::sys_seconds now,
                             bool at_startup);

// Recomputes the board from every row and the current mode and writes it:
// `cards`, the counts, the grid flags, the tiles and the breadcrumb label.
void apply_filters(MainWindow& window, std::span<const CardData> all_cards, const DiscoveryState& discovery);
// After a mode change: opens the grid of an option mode never opened before,
// copies the mode's search text into the search field, then rebuilds the
// chips and the board.
void sync_search_ui(MainWindow& window, std::span<const CardData> all_cards, DiscoveryState& discovery);

}  // namespace mw
