/*
 * Edits the two lists a card keeps of its contents, the product names and the references stored as
 * JSON, and saves the result. The record and remove functions change only the Card in memory;
 * edit_stored_card wraps such a change in a transaction that reads, saves, counts the user's save
 * and queues the issue edits. Names and references are matched separately, because a name may
 * stand on a card without a reference.
 */
#include "app/actions/card_items.h"

#include <algorithm>

#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/write_guard.h"
#include "platform/text.h"
#include "service/db/repository.h"

namespace mw::actions {

void record_product_name(Card& card, std::string_view product_name) {
  // Compares the names untrimmed, while remove_card_item trims both sides, so "Lamp" and "Lamp "
  // are stored as two names but removed as one.
  if (std::ranges::find(card.product_names, product_name) == card.product_names.end())
    card.product_names.emplace_back(product_name);
}

void record_product_on_card(Card& card, std::string_view product_name, const ProductRef& ref) {
  record_product_name(card, product_name);
  std::vector<ProductRef> refs = product_refs_from_json(card.product_refs_json);
  // The product name takes no part in the comparison: a reference already held keeps the name it
  // has.
  const bool present = std::ranges::any_of(refs, [&](const ProductRef& held) {
    return held.product_id == ref.product_id && held.serial_id == ref.serial_id;
  });
  if (present) return;
  refs.push_back(ref);
  card.product_refs_json = product_refs_to_json(refs);
}

bool remove_card_item(Card& card, const CardItem& item) {
  std::vector<ProductRef> refs = product_refs_from_json(card.product_refs_json);
  const auto named = [](const ProductRef& ref, std::string_view name) {
    return ref.product_name && text::trim(*ref.product_name) == name;
  };
  // The item's own name stays at the front, where the branch without a serial looks for it; names
  // of the references taken off are added behind it.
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
    // Nothing has been written to the card yet, so returning here leaves it unchanged.
    if (std::erase_if(refs, is_item) == 0) return false;
  } else {
    const auto ref = std::ranges::find_if(refs, [&](const ProductRef& held) {
      return !held.serial_id && (held.product_id == names.front() || named(held, names.front()));
    });
    if (ref != refs.end()) {
      // Id and name are copied out before the erase, which makes `ref` invalid.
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
    // With "Lamp" listed twice for two units of one product, taking one unit off leaves one
    // reference, so `carried` is 1, `held` is 2 and one name goes.
    const auto carried = std::ranges::count_if(refs, [&](const ProductRef& ref) {
      return named(ref, name) || std::ranges::find(products, ref.product_id) != products.end();
    });
    const auto same = [&](const std::string& held) { return text::trim(held) == name; };
    // Only surplus names are erased and none is added when fewer are held than carried. A name
    // listed twice in `names` does no harm, as the second pass finds no surplus.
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
  // The early returns end the transaction body with `saved` still false, which is how the caller
  // learns that nothing was stored.
  const auto done = database.in_one_transaction([&] {
    auto stored = database.get_card(card_id);
    if (!stored || !*stored) return;
    Card card = std::move(**stored);
    if (!change(card)) return;
    if (!database.upsert_card(card)) return;
    (void)count_user_save(database, RevisionKey::card(card.card_id), "[card-items]");
    queue_card_issue_edits(database, card);
    saved = true;
  });
  // Both are needed: `saved` is set before the commit, so a failed commit has to turn the result
  // to false.
  return done && saved;
}

}  // namespace mw::actions
