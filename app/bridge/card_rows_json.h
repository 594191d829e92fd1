#pragma once
// The bridge's JSON records of the board's rows: owned copies of a window
// card row and of its item squares, pictures and notes left out. UI thread
// (the rows belong to the window's models).

#include "app/board/rows.h"
#include "snagrove/card_json.h"

namespace mw {

snagrove::CardDataJson card_to_json(const CardData& card);
snagrove::ItemSquareJson item_square_to_json(ItemSquare square);

}  // namespace mw
