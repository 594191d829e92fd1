#include "app/handlers/lookup_card_updates.h"

#include <algorithm>

#include "app/dashboard/item_squares.h"
#include "service/db/repository.h"

namespace mw {

void record_product_name(Card& card, std::string_view product_name) {
  if (std::ranges::find(card.product_names, product_name) == card.product_names.end())
    card.product_names.emplace_back(product_name);
}

void record_product_on_card(Card& card, std::string_view product_name, const ProductRef& ref) {
  record_product_name(card, product_name);
  std::vector<ProductRef> refs = product_refs_from_json(card.product_refs_json);
  const bool present = std::ranges::any_of(refs, [&](const ProductRef& held) {
    if (ref.serial_id) return held.serial_id == ref.serial_id;
    return held.product_id == ref.product_id && !held.serial_id;
  });
  if (present) return;
  refs.push_back(ref);
  card.product_refs_json = product_refs_to_json(refs);
}

void rebuild_card_squares(std::vector<CardData>& rows, SqliteRepository& database,
                          const std::function<bool(const CardData&)>& affected) {
  const std::vector<Card> stored = database.load_cards().value_or(std::vector<Card>{});
  for (CardData& row : rows) {
    if (!affected(row)) continue;
    const auto card = std::ranges::find(stored, row.package_id, &Card::card_id);
    if (card == stored.end()) continue;
    CardViewModel scratch;
    scratch.product_refs = product_refs_from_json(card->product_refs_json);
    scratch.product_names = card->product_names;
    scratch.package_id = card->card_id;
    build_item_squares(row, scratch, &database);
  }
}

void rebuild_card_squares(std::vector<CardData>& rows, SqliteRepository& database, std::string_view card_id) {
  rebuild_card_squares(rows, database, [card_id](const CardData& row) { return row.package_id == card_id; });
}

}  // namespace mw
