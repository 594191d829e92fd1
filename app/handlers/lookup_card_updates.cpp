/*
 * Maps item squares to the items or stored units they stand for, and brings board cards back in
 * step with their stored rows. A square with a serial is identified by product and serial
 * together; without one, only the item id is left to go by.
 */
#include "app/handlers/lookup_card_updates.h"

#include <algorithm>

#include "app/board/card_board.h"
#include "app/board/item_squares.h"
#include "platform/text.h"
#include "service/db/repository.h"

namespace mw {

actions::CardItem item_of_square(const ItemSquare& square) {
  if (!square.serial_id.empty())
    return actions::CardItem{.serial = square.serial_id, .name = square.product_name, .product_id = square.product_id};
  return actions::CardItem{.serial = std::nullopt, .name = std::string(text::trim(square.item_id))};
}

std::optional<SerialInstance> unit_of_square(SqliteRepository& database, const ItemSquare* square,
                                             std::string_view item_id) {
  // A failed read and a unit that is not stored both come out as nullopt here.
  if (square && !square->serial_id.empty())
    return database.get_product_unit(square->product_id, square->serial_id).value_or(std::nullopt);
  return database.get_serial_instance(item_id).value_or(std::nullopt);
}

void reload_card_items(CardBoard& board, SqliteRepository& database,
                       const std::function<bool(const CardViewModel&)>& affected) {
  for (std::size_t i = 0; i < board.size(); ++i) {
    // Asked before the refs are replaced, so a card that has just lost a unit in the store is
    // still picked by the unit it shows.
    if (!affected(board[i])) continue;
    auto stored = database.get_card(board[i].package_id);
    if (!stored || !*stored) continue;
    const Card& card = **stored;
    board.edit(i, [&](CardViewModel& model) {
      model.product_refs = board_product_refs(product_refs_from_json(card.product_refs_json));
      model.product_names = card.product_names;
      // Reads the model itself, so the new refs and names go in first.
      model.item_facts = read_item_facts(model, database);
    });
  }
}

void reload_card_items(CardBoard& board, SqliteRepository& database, std::string_view card_id) {
  reload_card_items(board, database, [card_id](const CardViewModel& card) { return card.package_id == card_id; });
}

}  // namespace mw
