#pragma once
// A board card from the five values the board's tables vary, every other
// field at its default, and cards made the way the projection makes them:
// how tests and benchmarks make the cards they need without a store.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/board/rows.h"
#include "app/board/view_model.h"

namespace mw::test {

// The texts and ids the projection sets from a snapshot, set on a card made
// without one.
inline void set_status_date(CardViewModel& card, std::optional<std::string_view> date) {
  card.texts.set(CardTexts::StatusDate, date);
}
inline void set_discord_user_id(CardViewModel& card, std::optional<std::string_view> id) {
  card.texts.set(CardTexts::DiscordUserId, id);
}
inline void set_email(CardViewModel& card, std::optional<std::string_view> email) {
  card.texts.set(CardTexts::Email, email);
}
inline void set_discord_username(CardViewModel& card, std::optional<std::string_view> name) {
  card.texts.set(CardTexts::DiscordUsername, name);
}
inline void set_avatar_path(CardViewModel& card, std::optional<std::string_view> path) {
  card.texts.set(CardTexts::AvatarPath, path);
}
inline void set_shopify_customer_id(CardViewModel& card, std::string_view id) {
  card.texts.set(CardTexts::ShopifyCustomerId, present_or_none(id));
}
inline void set_shopify_order_id(CardViewModel& card, std::string_view id) {
  card.texts.set(CardTexts::ShopifyOrderId, present_or_none(id));
}
// A card's key is given before its recipient's id, as the projection does: an
// id equal to the key is held as the key.
inline void set_recipient_id(CardViewModel& card, std::string id) {
  std::optional<std::string> apart;
  if (id != card.package_id) apart = std::move(id);
  CardExtras next = card.extras();
  next.recipient_id = std::move(apart);
  card.set_extras(std::move(next));
}

inline void set_unassigned_customer_name(CardViewModel& card, std::string name) {
  CardExtras next = card.extras();
  next.unassigned_customer_name = std::move(name);
  card.set_extras(std::move(next));
}

inline CardViewModel make_card(std::string recipient_id, std::string recipient_name, std::string status,
                               std::optional<std::string> status_date, std::vector<std::string> product_names) {
  CardViewModel vm;
  set_recipient_id(vm, std::move(recipient_id));
  vm.recipient_name = std::move(recipient_name);
  vm.status = std::move(status);
  set_status_date(vm, status_date);
  vm.product_names = std::move(product_names);
  return vm;
}

// A card with its name, key and status; every other field at its default
// (the recipient id too, so equal cards keep the order they are given in).
inline CardViewModel board_card(std::string name, std::string package_id, std::string status = "Delivered") {
  CardViewModel card = test::make_card("", std::move(name), std::move(status), std::nullopt, {});
  card.package_id = std::move(package_id);
  set_recipient_id(card, "");  // no recipient: the board ties such cards in their given order
  return card;
}

// A product item known by its name only.
inline CardViewModel& add_item(CardViewModel& card, std::string name) {
  std::vector<std::string> names = card.product_names.list();
  names.push_back(std::move(name));
  card.product_names = std::move(names);
  return card;
}

// A unit of a stored product, held by serial, as the sync reads it. A card
// pairs its references and names by position: add units before plain items.
inline CardViewModel& add_unit(CardViewModel& card, std::string product_name, std::string serial,
                               std::string product_id = "") {
  if (product_id.empty()) product_id = product_name;
  add_item(card, product_name);
  card.product_refs.push_back(ProductRef{.product_id = product_id, .serial_id = serial, .product_name = product_name});
  card.item_facts.resize(card.product_refs.size() - 1);
  card.item_facts.push_back(
      ItemFacts{.has_reference = true,
                .product = std::make_shared<const Product>(Product{.product_id = product_id, .name = product_name})});
  return card;
}

// Rows shared the way the board hands them to the window.
inline std::vector<SharedRow<CardData>> shared_rows(std::vector<CardData> rows) {
  std::vector<SharedRow<CardData>> shared;
  for (CardData& row : rows) shared.push_back(std::make_shared<const CardData>(std::move(row)));
  return shared;
}

}  // namespace mw::test
