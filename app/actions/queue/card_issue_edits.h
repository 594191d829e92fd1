#pragma once
// How a card's GitHub issue is filled (its title and body), and the queuing
// of both edits after a user's change of a stored card. The texts serve every
// writer of card edits: the sync cycle's card issue steps and return states
// as well as the card actions. The queuing runs inside the caller's
// transaction; the flusher applies the edits on its own thread.

#include <string>

#include "integrations/github/issue_bodies.h"
#include "service/db/records.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// The record of a card's issue body: the order name (else the order id, else
// the card id) as "card_id", the recipient id (or "") as "recipient_key".
github::CardIssueBody card_issue_body(const Card& card);
// The rendered body of card_issue_body.
std::string render_card_body(const Card& card);
// "Recipient - First product serial (+n) [order]", "Unknown" without a name.
std::string card_issue_title_of(const Card& card);

// Queues "UpdateCardBody" and "UpdateCardTitle" for the card as just saved
// (each replaces an older queued edit of its kind) and wakes the flusher.
// A card without an issue queues nothing. Failed queueing is dropped: the
// next change of the card queues both edits again.
void queue_card_issue_edits(SqliteRepository& database, const Card& card);

}  // namespace mw::actions
