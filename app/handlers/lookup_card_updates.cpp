#include "app/handlers/lookup_card_updates.h"

#include <algorithm>

#include "app/board/card_board.h"
#include "app/board/item_squares.h"
#include "app/handlers/card_issue_edits.h"
#include "platform/text.h"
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
    return held.product_id == ref.product_id && held.serial_id == ref.serial_id;
  });
  if (present) return;
  refs.push_back(ref);
  card.product_refs_json = product_refs_to_json(refs);
}

CardItem item_of_square(const ItemSquare& square) {
  if (!square.serial_id.empty()) return CardItem{.serial = square.serial_id, .name = square.product_name};
  return CardItem{.serial = std::nullopt, .name = std::string(text::trim(square.item_id))};
}

bool remove_card_item(Card& card, const CardItem& item) {
  std::vector<ProductRef> refs = product_refs_from_json(card.product_refs_json);
  const auto named = [](const ProductRef& ref, std::string_view name) {
    return ref.product_name && text::trim(*ref.product_name) == name;
  };
  std::vector<std::string> names{std::string(text::trim(item.name))};
  std::vector<std::string> products;  // of the references taken off
  if (item.serial) {
    const auto is_item = [&](const ProductRef& ref) {
      return ref.serial_id == item.serial && (!item.product_id || ref.product_id == *item.product_id);
    };
    for (const ProductRef& ref : refs) {
      if (!is_item(ref)) continue;
      products.push_back(ref.product_id);
      if (ref.product_name) names.emplace_back(text::trim(*ref.product_name));
    }
    if (std::erase_if(refs, is_item) == 0) return false;
  } else {
    const auto ref = std::ranges::find_if(refs, [&](const ProductRef& held) {
      return !held.serial_id && (held.product_id == names.front() || named(held, names.front()));
    });
    if (ref != refs.end()) {
      products.push_back(ref->product_id);
      if (ref->product_name) names.emplace_back(text::trim(*ref->product_name));
      refs.erase(ref);
    } else if (std::ranges::none_of(card.product_names,
                                    [&](const std::string& held) { return text::trim(held) == names.front(); })) {
      return false;  // a name without a reference is an item too
    }
  }
  card.product_refs_json = product_refs_to_json(refs);
  // A name stays once for each reference left that carries it or is of a
  // product taken off.
  for (const std::string& name : names) {
    const auto carried = std::ranges::count_if(refs, [&](const ProductRef& ref) {
      return named(ref, name) || std::ranges::find(products, ref.product_id) != products.end();
    });
    const auto same = [&](const std::string& held) { return text::trim(held) == name; };
    for (auto held = std::ranges::count_if(card.product_names, same); held > carried; --held)
      card.product_names.erase(std::ranges::find_if(card.product_names, same));
  }
  return true;
}

bool remove_stored_card_item(SqliteRepository& database, std::string_view card_id, const CardItem& item) {
  return edit_stored_card(database, card_id, [&](Card& card) { return remove_card_item(card, item); });
}

bool edit_stored_card(SqliteRepository& database, std::string_view card_id, const std::function<bool(Card&)>& change) {
  bool saved = false;
  const auto done = database.in_one_transaction([&] {
    auto stored = database.get_card(card_id);
    if (!stored || !*stored) return;
    Card card = std::move(**stored);
    if (!change(card)) return;
    if (!database.upsert_card(card)) return;
    queue_card_issue_edits(database, card);
    saved = true;
  });
  return done && saved;
}

std::optional<SerialInstance> unit_of_card_item(const CardBoard& board, SqliteRepository& database,
                                                std::string_view card_id, std::string_view serial) {
  if (const auto i = board.find(card_id)) {
    for (const ProductRef& ref : board[*i].product_refs) {
      if (ref.serial_id == serial) return database.get_product_unit(ref.product_id, serial).value_or(std::nullopt);
    }
  }
  return database.get_serial_instance(serial).value_or(std::nullopt);
}

void reload_card_items(CardBoard& board, SqliteRepository& database,
                       const std::function<bool(const CardViewModel&)>& affected) {
  for (std::size_t i = 0; i < board.size(); ++i) {
    if (!affected(board[i])) continue;
    auto stored = database.get_card(board[i].package_id);
    if (!stored || !*stored) continue;
    const Card& card = **stored;
    board.edit(i, [&](CardViewModel& model) {
      model.product_refs = product_refs_from_json(card.product_refs_json);
      model.product_names = card.product_names;
      model.item_facts = read_item_facts(model, database);
    });
  }
}

void reload_card_items(CardBoard& board, SqliteRepository& database, std::string_view card_id) {
  reload_card_items(board, database, [card_id](const CardViewModel& card) { return card.package_id == card_id; });
}

}  // namespace mw
