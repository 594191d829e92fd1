#pragma once
// How the item handlers find a card's item and read the items of the board's
// cards an action touched again (the stored card's changes are the actions':
// card_items.h). UI thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/card_items.h"
#include "app/board/rows.h"
#include "service/api/product_refs.h"
#include "service/db/records.h"

namespace mw {

class CardBoard;
class SqliteRepository;
struct CardViewModel;

// The item a square stands for: its product's unit with the serial it
// holds, else its item id.
actions::CardItem item_of_square(const ItemSquare& square);

// The unit a card's item square stands for: its product's unit with its
// serial. A square without a serial, or no square (an item id the card does
// not show, as the bridge may raise a bare serial), looks the item id up as
// a serial of any product.
std::optional<SerialInstance> unit_of_square(SqliteRepository& database, const ItemSquare* square,
                                             std::string_view item_id);

// Reads the items of every card `affected` picks again from its stored card,
// with what the store knows of them; cards not stored are left alone.
void reload_card_items(CardBoard& board, SqliteRepository& database,
                       const std::function<bool(const CardViewModel&)>& affected);

// The items of the cards whose key is `card_id`.
void reload_card_items(CardBoard& board, SqliteRepository& database, std::string_view card_id);

}  // namespace mw
