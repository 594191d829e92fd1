#include "app/sync/card_issue_sync.h"

#include <algorithm>

#include "app/actions/pending_edit_payloads.h"
#include "app/sync/note_sync.h"
#include "platform/log.h"
#include "service/api/product_refs.h"

namespace mw::sync {
namespace {

bool body_changed(const Card& before, const Card& after) {
  return before.product_refs_json != after.product_refs_json || before.shipment_status != after.shipment_status ||
         before.shipment_status_date != after.shipment_status_date;
}

bool title_changed(const Card& before, const Card& after) {
  return before.product_refs_json != after.product_refs_json || before.recipient_name != after.recipient_name ||
         before.shopify_order_id != after.shopify_order_id || before.shopify_order_name != after.shopify_order_name;
}

void queue_edit(SqliteRepository& database, const Card& card, std::string_view edit_type, const std::string& payload,
                const WakeFlusher& wake_flusher) {
  if (auto queued = database.enqueue_pending_edit(kCardEntity, card.card_id, edit_type, payload); !queued) {
    logf("[sync] Failed to queue {} for {}: {}", edit_type, card.card_id, debug_form(queued.error()));
    return;
  }
  wake_flusher();
  logf("[sync] Queued {} for {} (issue #{})", edit_type, card.card_id, *card.github_issue_number);
}

}  // namespace

void queue_card_issue_updates(SqliteRepository& database, const std::vector<Card>& before,
                              const std::vector<Card>& after, const WakeFlusher& wake_flusher) {
  for (const Card& card : after) {
    if (!card.github_issue_number) continue;
    const auto old = std::ranges::find(before, card.card_id, &Card::card_id);
    if (old == before.end()) continue;
    const std::int64_t issue = *card.github_issue_number;
    if (body_changed(*old, card)) {
      queue_edit(database, card, kUpdateCardBody, card_body_payload(render_card_body(card), issue), wake_flusher);
    }
    if (title_changed(*old, card)) {
      queue_edit(database, card, kUpdateCardTitle, card_title_payload(issue, card_issue_title_of(card)), wake_flusher);
    }
  }
}

std::expected<std::size_t, std::string> sync_card_issues(const github::GhIssuesClient& issues,
                                                         SqliteRepository& database) {
  auto cards = database.load_cards();
  if (!cards) return std::unexpected(cards.error().message);
  std::size_t created = 0;
  for (const Card& card : *cards) {
    if (card.github_issue_number || card.is_unassigned) continue;
    auto issue = issues.create_issue(card_issue_title_of(card), render_card_body(card), github::kCardLabel);
    if (!issue) {
      logf("[sync] Failed to create mw-card issue for {}: {}", card.card_id, debug_form(issue.error()));
      continue;
    }
    const auto number = static_cast<std::int64_t>(issue->number);
    if (auto stored = database.set_card_issue_number(card.card_id, number); !stored) {
      logf("[sync] Failed to set issue number for {}: {}", card.card_id, debug_form(stored.error()));
      continue;
    }
    sync_unposted_notes(issues, database, card.card_id, number);
    ++created;
    logf("[sync] Created mw-card issue #{} for {}", number, card.card_id);
  }
  return created;
}

}  // namespace mw::sync
