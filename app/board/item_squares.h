#pragma once
// A card row's item squares and item line: one square per product or unit
// packed for the recipient, built from the card's view model and what the
// store said about its items, or from plain item texts. UI thread only.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/board/view_model.h"

namespace mw {

class SqliteRepository;

// Background slot 0..7 of a square: the sum of the text's bytes modulo 8, so
// one name always gets one colour.
int square_color_index(std::string_view text);
// The serial as shown on a square: unchanged up to 9 bytes, else its first two
// characters, "..." and its last four characters.
std::string short_serial_label(std::string_view serial);

// The item id of a unit's square: "product_id/serial_id". A unit is its
// product's serial, so two products' units with one serial on a card keep a
// square each, and a click, a removal or a dimming of one never reaches the
// other. Product ids are UUIDs, so the first "/" ends the product id.
std::string unit_item_id(std::string_view product_id, std::string_view serial_id);

// Replaces the row's squares and item line with those of the view model,
// with what its item facts say about each item.
void build_item_squares(CardData& row, const CardViewModel& vm);
// Reads from the store what it knows of each of the view model's items: the
// referenced product and unit, or the product named like an unreferenced
// item. A failed read counts as a lookup that found nothing.
std::vector<ItemFacts> read_item_facts(const CardViewModel& vm, SqliteRepository& repository);

// Takes the first item whose square has the item id off the card; the other
// items stay as they are, serials and pictures with them. A card left
// without items loses its active item too. False when no square has the id.
bool remove_item(CardViewModel& vm, std::string_view item_id);
// Whether one of the card's squares has the item id.
bool holds_item(const CardViewModel& vm, std::string_view item_id);
// Whether one of the card's squares is the product's unit with the serial.
bool holds_unit(const CardViewModel& vm, std::string_view product_id, std::string_view serial_id);
// Takes every item and the active item off the card.
void clear_items(CardViewModel& vm);

}  // namespace mw
