/*
 * Translates cards between their stored rows and the in-memory snapshots, in both directions.
 * Building the list reads the cards and the recipients, joins each card to the recipient whose id
 * equals the card id, and puts the unassigned snapshots at the end. The way back writes only the
 * card's own columns, so what came from the recipient is not in the row.
 */
#include "app/card_snapshot.h"

#include <unordered_map>

#include "integrations/github/project_recipients.h"

namespace mw {
namespace {

std::vector<std::string> split_stored_list(const std::string& text) {
  if (text.empty()) return {};
  return github::split_list_field(text);
}

}  // namespace

// Without a recipient the fields taken from it keep their defaults. A null recipient name reads as
// an empty string.
CardSnapshot card_snapshot_from_rows(const Card& card, const Recipient* recipient) {
  CardSnapshot s{
      .card_id = card.card_id,
      .recipient_name = card.recipient_name.value_or(""),
      .product_names = card.product_names,
      .product_refs = product_refs_from_json(card.product_refs_json),
      .notes = card.notes,
      .shopify_customer_id = card.shopify_customer_id,
      .shopify_order_id = card.shopify_order_id,
      .shopify_order_name = card.shopify_order_name,
      .email = card.email,
      .shipment_status = card.shipment_status,
      .shipment_status_date = card.shipment_status_date,
      .unassigned_customer_name = card.unassigned_customer_name,
      .partial_data = card.partial_data,
      .is_unassigned = card.is_unassigned,
  };
  if (card.last_updated_at) s.last_updated_at = std::chrono::sys_seconds(std::chrono::seconds(*card.last_updated_at));
  if (recipient) {
    s.recipient_product_names = split_stored_list(recipient->product_names);
    s.recipient_product_shopify_urls = split_stored_list(recipient->product_shopify_urls);
    s.discord_username = recipient->discord_username;
    s.discord_user_id = recipient->discord_user_id;
    s.purpose = recipient->purpose;
    s.purpose_color = recipient->purpose_color;
    s.vision_rx_od = recipient->vision_rx_od;
    s.vision_rx_os = recipient->vision_rx_os;
  }
  return s;
}

Card to_card_row(const CardSnapshot& s) {
  // An assigned card's id doubles as its recipient id, the same rule the join relies on; an
  // unassigned card gets none.
  Card card{
      .card_id = s.card_id,
      .recipient_id = s.is_unassigned ? std::nullopt : std::optional<std::string>(s.card_id),
      .recipient_name = s.recipient_name,
      .shopify_order_id = s.shopify_order_id,
      .shopify_order_name = s.shopify_order_name,
      .shopify_customer_id = s.shopify_customer_id,
      .email = s.email,
      .shipment_status = s.shipment_status,
      .shipment_status_date = s.shipment_status_date,
      .partial_data = s.partial_data,
      .is_unassigned = s.is_unassigned,
      .unassigned_customer_name = s.unassigned_customer_name,
      .product_names = s.product_names,
      .product_refs_json = product_refs_to_json(s.product_refs),
      .notes = s.notes,
  };
  if (s.last_updated_at) {
    const auto seconds = s.last_updated_at->time_since_epoch().count();
    // A time before 1970 is stored as 0: a count of -5 becomes 0, while 5 stays 5.
    card.last_updated_at = seconds < 0 ? 0 : seconds;
  }
  return card;
}

std::vector<CardSnapshot> build_card_snapshots(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned) {
  // A failed read counts as an empty one: without cards only the unassigned snapshots are listed,
  // without recipients the cards lack the recipient's fields.
  std::vector<Card> cards = database.load_cards().value_or(std::vector<Card>{});
  std::vector<Recipient> recipients = database.list_recipients().value_or(std::vector<Recipient>{});
  // The keys view strings inside recipients and the values point at its elements, so that vector
  // must not change while the map is in use. For a repeated id the first row wins.
  std::unordered_map<std::string_view, const Recipient*> by_id;
  by_id.reserve(recipients.size());
  for (const Recipient& r : recipients) by_id.try_emplace(r.recipient_id, &r);

  std::vector<CardSnapshot> list;
  list.reserve(cards.size());
  for (const Card& card : cards) {
    const auto found = by_id.find(card.card_id);
    list.push_back(card_snapshot_from_rows(card, found == by_id.end() ? nullptr : found->second));
  }
  unassigned.append_to(list);
  return list;
}

}  // namespace mw
