#pragma once
// A card row's item squares and item line: one square per product or unit
// packed for the recipient, built from the card's view model (with products
// and units looked up in the local database when one is given) or from plain
// item texts. UI thread only.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/dashboard/view_model.h"
#include "app/window/rows.h"

namespace mw {

class SqliteRepository;

// Background slot 0..7 of a square: the sum of the text's bytes modulo 8, so
// one name always gets one colour.
int square_color_index(std::string_view text);
// The serial as shown on a square: unchanged up to 9 bytes, else its first two
// characters, "..." and its last four characters.
std::string short_serial_label(std::string_view serial);

// Replaces the row's squares and item line with those of the view model. A
// failed database read counts as a lookup that found nothing.
void build_item_squares(CardData& row, const CardViewModel& vm, SqliteRepository* repository);

// Replaces the row's squares and item line with plain squares, one per text.
void set_card_items(CardData& row, std::span<const std::string> texts);
void set_card_item_squares(CardData& row, std::span<const std::string> texts);
// Takes the first square with the item id off the row and redoes its item
// line; the other squares stay as they are, serials and pictures with them.
// A row left without squares loses its active item too.
void remove_item_square(CardData& row, std::string_view item_id);
// Empties the items and the active item of every row of the recipient (exact
// name); other rows and fields stay as they are.
void clear_card_items(std::vector<CardData>& rows, std::string_view recipient_name);

}  // namespace mw
