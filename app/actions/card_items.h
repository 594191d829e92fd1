#pragma once
// What a user's change does to a stored card: record a product or unit put on
// it, take one of its items off again, each saved with the card issue's edits
// queued in one transaction.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/api/product_refs.h"
#include "service/db/records.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// Adds the product name unless an equal name is there, and the reference
// unless the card already has it: the same product and serial for a unit's
// reference, the same product without a serial for a product's own.
void record_product_on_card(Card& card, std::string_view product_name, const ProductRef& ref);
// Adds only the product name, unless an equal name is there.
void record_product_name(Card& card, std::string_view product_name);

// One item of a card: a unit by its serial, else a product by its id or
// its trimmed name (a square's item id). A unit's product id, when known,
// keeps another product's unit with the same serial on the card.
struct CardItem {
  std::optional<std::string> serial;
  std::string name;
  std::optional<std::string> product_id = std::nullopt;
};
// Takes the item's reference off the card: every reference of the serial
// (of its product, when the item names one), else the first reference without a serial whose product id or trimmed
// product name is the name. Its product name stays only as often as the
// references left on the card carry it. False, with the card unchanged, when
// neither a reference nor a product name matched.
bool remove_card_item(Card& card, const CardItem& item);
// The same on the stored card, saved, with the card issue's edits queued.
// False when the card is not stored or holds no such item.
bool remove_stored_card_item(SqliteRepository& database, std::string_view card_id, const CardItem& item);

// Reads the stored card, lets `change` edit it and saves it with the card
// issue's edits queued, all in one transaction: the sync thread's writes to
// the card's other columns (its status, its recipient's fields) land before
// the read or after the save, never between them, so saving the whole row
// never puts an older value back. False, with nothing saved, when the card is
// not stored, `change` gives false or the store fails.
bool edit_stored_card(SqliteRepository& database, std::string_view card_id, const std::function<bool(Card&)>& change);

}  // namespace mw::actions
