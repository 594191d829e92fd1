/*
 * Turns a saved card into two queued edits of its GitHub issue, each carrying the issue number and
 * text rendered now.
 */
#include "app/handlers/card_issue_edits.h"

#include "app/sync/card_issue_sync.h"
#include "app/sync/pending_edit_flusher.h"
#include "app/sync/pending_edit_payloads.h"
#include "service/db/repository.h"

namespace mw {

void queue_card_issue_edits(SqliteRepository& database, const Card& card) {
  if (!card.github_issue_number) return;
  const std::int64_t issue = *card.github_issue_number;
  (void)database.enqueue_pending_edit(sync::kCardEntity, card.card_id, sync::kUpdateCardBody,
                                      sync::card_body_payload(sync::render_card_body(card), issue));
  (void)database.enqueue_pending_edit(sync::kCardEntity, card.card_id, sync::kUpdateCardTitle,
                                      sync::card_title_payload(issue, sync::card_issue_title_of(card)));
  // Woken after both edits are queued, so one wake-up covers the pair; a failed enqueue does not
  // prevent it.
  wake_flusher();
}

}  // namespace mw
