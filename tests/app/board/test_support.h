#pragma once
// Cards for the board's handler tests, made the way the projection makes
// them, and a helper that makes them the session's board and draws it.

#include <string>
#include <vector>

#include "app/board/card_board.h"
#include "app/dashboard/window_rows.h"
#include "app/session/session.h"
#include "app/window/main_window.h"
#include "tests/app/board/card_factory.h"

namespace mw::test {

// A card with its name, key and status; every other field at its default
// (the recipient id too, so equal cards keep the order they are given in).
inline CardViewModel board_card(std::string name, std::string package_id, std::string status = "Delivered") {
  CardViewModel card = test::make_card("", std::move(name), std::move(status), std::nullopt, {});
  card.package_id = std::move(package_id);
  card.set_recipient_id("");  // no recipient: the board ties such cards in their given order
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

// Makes the cards the session's whole board and writes it into the window.
inline void show_board(MainWindow& window, Session& session, std::vector<CardViewModel> cards) {
  session.board.cards.assign(std::move(cards));
  apply_filters(window, session.board.cards, session.board.dashboard.discovery);
}

}  // namespace mw::test
