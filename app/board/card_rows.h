#pragma once
// Card view models to the window's card rows, chip values to chip rows, and
// the archive rule onto the board: values only, nothing is written into the
// window here.

#include <chrono>
#include <span>
#include <vector>

#include "app/board/archive.h"
#include "app/board/chips.h"
#include "app/board/rows.h"
#include "app/board/view_model.h"

namespace mw {

class CardBoard;

// The window row of a view model: texts, flags, labels, the avatar picture
// of `avatar_path`, notes and the item squares of its items and item facts.
CardData view_model_to_card_data(const CardViewModel& vm);

inline Argb argb_of(Rgb color) { return Argb{color.argb()}; }
StatusChip status_chip_row(const Chip& chip);
std::vector<StatusChip> initial_status_chip_rows();
// Evaluates every card's archive rule in one pass (one save) and sets the
// states that changed. At start-up marked cards are archived at once.
void evaluate_archive_states(CardBoard& board, ArchiveStore& store, std::chrono::sys_seconds now, bool at_startup);

}  // namespace mw
