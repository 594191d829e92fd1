/*
 * Renders a stored card into its GitHub issue's title and body and puts both texts on the pending
 * edit queue. A user's change queues both edits without comparing, the sync cycle compares the
 * card's records before and after, and a finished create compares the rendered texts with what the
 * issue holds. All of these go through one enqueue helper. The text is rendered when the edit is
 * queued, not when it is applied, so callers must pass the card as it is stored.
 */
#include "app/actions/queue/card_issue_edits.h"

#include <algorithm>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "platform/log.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw::actions {
namespace {

// Files the edit under the card's id, not its issue number, which travels in the payload. It
// neither logs nor wakes the flusher, leaving both to the caller.
DbResult<void> enqueue_card_edit(SqliteRepository& database, const Card& card, const QueuedEdit& edit) {
  const NewPendingEdit row = pending_row(card.card_id, edit);
  return database.enqueue_pending_edit(row.entity_type, row.entity_id, row.edit_type, row.payload);
}

// The references are compared as stored JSON text without parsing, so the same references spelled
// differently count as a change.
bool body_changed(const Card& before, const Card& after) {
  return before.product_refs_json != after.product_refs_json || before.shipment_status != after.shipment_status ||
         before.shipment_status_date != after.shipment_status_date;
}

// The references count for the title as well, since card_issue_title_of takes the first one's
// serial from them.
bool title_changed(const Card& before, const Card& after) {
  return before.product_refs_json != after.product_refs_json || before.recipient_name != after.recipient_name ||
         before.shopify_order_id != after.shopify_order_id || before.shopify_order_name != after.shopify_order_name;
}

// The sync's queuing of one edit of a card with an issue, logged queued or
// failed; true when it was queued.
bool queue_sync_edit(SqliteRepository& database, const Card& card, const QueuedEdit& edit) {
  // The card must have an issue number: the success line below dereferences it unchecked, and each
  // caller tests it first.
  const std::string_view edit_type = edit_type_of(edit);
  if (auto queued = enqueue_card_edit(database, card, edit); !queued) {
    logf("[sync] Failed to queue {} for {}: {}", edit_type, card.card_id, debug_form(queued.error()));
    return false;
  }
  logf("[sync] Queued {} for {} (issue #{})", edit_type, card.card_id, *card.github_issue_number);
  return true;
}

// A failed queueing was already logged and leaves the flusher asleep.
void queue_cycle_edit(SqliteRepository& database, const Card& card, const QueuedEdit& edit,
                      const std::function<void()>& wake_flusher) {
  if (queue_sync_edit(database, card, edit)) wake_flusher();
}

}  // namespace

// With order name "#1001", order id "55" and card id "c1", "card_id" becomes "#1001"; without the
// name it is "55", and with neither it is "c1". A name that is present but empty still wins,
// because value_or tests presence only.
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

// Only the first reference gives its serial, and a card without references, or whose first one has
// no serial, gets a title without it.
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
    (void)enqueue_card_edit(database, card, edit);
  }
  // One wake after the loop serves both edits, and it comes even when an enqueue failed.
  wake_flusher();
}

bool converge_card_issue(SqliteRepository& database, std::string_view card_id, std::string_view title_read,
                         std::string_view body_read) {
  // The card is read again here because it may have changed while its issue was being created. A
  // failed read ends like a missing card, with nothing queued.
  auto stored = database.get_card(card_id);
  if (!stored || !*stored || !(*stored)->github_issue_number) return false;
  const Card& card = **stored;
  const std::int64_t number = *card.github_issue_number;
  bool queued = false;
  // The comparison is exact, so a difference in whitespace alone queues an edit. The body is moved
  // into the edit only after it was compared.
  if (std::string body = render_card_body(card); body != body_read)
    queued = queue_sync_edit(database, card, UpdateCardBody{.issue_number = number, .body = std::move(body)});
  // The queueing call stands left of the ||, so the title is queued even when the body already
  // was; the other way round, short-circuiting would skip it.
  if (std::string title = card_issue_title_of(card); title != title_read)
    queued =
        queue_sync_edit(database, card, UpdateCardTitle{.issue_number = number, .title = std::move(title)}) || queued;
  return queued;
}

void queue_card_issue_updates(SqliteRepository& database, const std::vector<Card>& before,
                              const std::vector<Card>& after, const std::function<void()>& wake_flusher) {
  for (const Card& card : after) {
    if (!card.github_issue_number) continue;
    const auto old = std::ranges::find(before, card.card_id, &Card::card_id);
    // A card that is new in this cycle has no earlier record to compare with and is passed over.
    if (old == before.end()) continue;
    const std::int64_t issue = *card.github_issue_number;
    // The two tests are independent: a new shipment status queues the body alone, a new recipient
    // name the title alone, and changed references queue both and wake the flusher twice.
    if (body_changed(*old, card)) {
      queue_cycle_edit(database, card, UpdateCardBody{.issue_number = issue, .body = render_card_body(card)},
                       wake_flusher);
    }
    if (title_changed(*old, card)) {
      queue_cycle_edit(database, card, UpdateCardTitle{.issue_number = issue, .title = card_issue_title_of(card)},
                       wake_flusher);
    }
  }
}

// False covers both a card without an issue and a failed enqueue, which is not logged here.
bool queue_card_body_edit(SqliteRepository& database, const Card& card) {
  if (!card.github_issue_number) return false;
  return enqueue_card_edit(database, card,
                           UpdateCardBody{.issue_number = *card.github_issue_number, .body = render_card_body(card)})
      .has_value();
}

}  // namespace mw::actions
