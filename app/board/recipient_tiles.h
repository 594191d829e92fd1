#pragma once
// The option grids of the board: the letter-grouped recipient tiles of the
// by-recipient view and the name tiles of the shipped-products view, built
// from the card rows the board shows. Pure functions, UI thread only.

#include <span>
#include <utility>
#include <vector>

#include "app/board/filters.h"
#include "app/board/rows.h"

namespace mw {

// Columns of the recipient grid.
inline constexpr int kRecipientGridColumns = 5;

// One tile per recipient name (letter case folded, first form met kept),
// sorted and grouped under heading rows by first letter; with the number of
// grid rows used, heading rows included. Names in `dimmed` give dimmed tiles.
std::pair<std::vector<RecipientTile>, int> build_recipient_tiles(std::span<const SharedRow<CardData>> rows,
                                                                 const FilterSet& dimmed);

// One tile per product name on the rows' item squares (trimmed, letter case
// folded, blanks skipped), sorted.
std::vector<ProductTile> build_shipped_product_tiles(std::span<const SharedRow<CardData>> rows,
                                                     const FilterSet& dimmed);

}  // namespace mw
