#include "app/actions/queue/card_issue_edits.h"

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw::actions {

github::CardIssueBody card_issue_body(const Card& card) {
  return {
      .schema_version = 1,
      .card_id = card.shopify_order_name.value_or(card.shopify_order_id.value_or(card.card_id)),
      .recipient_key = card.recipient_id.value_or(""),
      .shopify_order_id = card.shopify_order_id,
      .product_refs = product_refs_from_json(card.product_refs_json),
      .shipment_status = card.shipment_status,
      .shipment_status_date = card.shipment_status_date,
  };
}

std::string render_card_body(const Card& card) { return github::render_card_issue_body(card_issue_body(card)); }

std::string card_issue_title_of(const Card& card) {
  const auto refs = product_refs_from_json(card.product_refs_json);
  const std::optional<std::string> serial = refs.empty() ? std::nullopt : refs.front().serial_id;
  const std::optional<std::string> order = card.shopify_order_name ? card.shopify_order_name : card.shopify_order_id;
  return github::card_issue_title(card.recipient_name.value_or("Unknown"), card.product_names, serial, order);
}

void queue_card_issue_edits(SqliteRepository& database, const Card& card) {
  if (!card.github_issue_number) return;
  const std::int64_t issue = *card.github_issue_number;
  for (const QueuedEdit& edit :
       {QueuedEdit(UpdateCardBody{.issue_number = issue, .body = render_card_body(card)}),
        QueuedEdit(UpdateCardTitle{.issue_number = issue, .title = card_issue_title_of(card)})}) {
    const NewPendingEdit row = pending_row(card.card_id, edit);
    (void)database.enqueue_pending_edit(row.entity_type, row.entity_id, row.edit_type, row.payload);
  }
  wake_flusher();
}

}  // namespace mw::actions
