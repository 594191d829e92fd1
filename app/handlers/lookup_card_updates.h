#pragma once
// What the lookup handlers do to a stored card once something was put on it:
// record the product on the card and rebuild the item squares of the board
// rows it touched (the edits: card_issue_edits.h). UI thread only.

#include <functional>
#include <string_view>
#include <vector>

#include "app/window/rows.h"
#include "service/api/product_refs.h"
#include "service/db/records.h"

namespace mw {

class SqliteRepository;

// Adds the product name unless an equal name is there, and the reference
// unless the card already has it: the same serial for a unit's reference, the
// same product without a serial for a product's own.
void record_product_on_card(Card& card, std::string_view product_name, const ProductRef& ref);
// Adds only the product name, unless an equal name is there.
void record_product_name(Card& card, std::string_view product_name);

// Rebuilds the squares and item line of every row `affected` picks from the
// stored card of its key; rows without a stored card are left alone.
void rebuild_card_squares(std::vector<CardData>& rows, SqliteRepository& database,
                          const std::function<bool(const CardData&)>& affected);

// The squares of the rows whose key is `card_id`.
void rebuild_card_squares(std::vector<CardData>& rows, SqliteRepository& database, std::string_view card_id);

}  // namespace mw
