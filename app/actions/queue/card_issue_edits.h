#pragma once
// How a card's GitHub issue is filled (its title and body), and the queuing
// of its edits: after a user's change of a stored card, after a sync cycle
// changed cards, and after a return moved a card's status. The texts serve
// every writer of card edits: the sync cycle's card issue steps and return
// states as well as the card actions. The queuing runs inside the caller's
// transaction; the flusher applies the edits on its own thread.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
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
// A card without an issue queues nothing: its issue's create, under way or
// to come, converges (store_issue_number). Failed queueing is dropped: the
// next change of the card queues both edits again.
void queue_card_issue_edits(SqliteRepository& database, const Card& card);

// A card issue's create converges, as a product's or a unit's does: inside
// the transaction of the one door that stores the number
// (issue_numbers.h:store_issue_number), the card as stored is compared with
// what the issue holds (`title_read` and `body_read`), and "UpdateCardBody" and
// "UpdateCardTitle" are queued for what differs. True when one was queued;
// a card gone meanwhile needs none. Only the door calls it.
bool converge_card_issue(SqliteRepository& database, std::string_view card_id, std::string_view title_read,
                         std::string_view body_read);

// The sync cycle's: for each card of `after` that has an issue and was in
// `before`, queues an "UpdateCardBody" edit when its references, status or
// status date changed and an "UpdateCardTitle" edit when its references,
// recipient name, order id or order name changed; calls `wake_flusher` after
// each queued edit. Each is logged under "[sync]", queued or failed.
void queue_card_issue_updates(SqliteRepository& database, const std::vector<Card>& before,
                              const std::vector<Card>& after, const std::function<void()>& wake_flusher);

// Queues the "UpdateCardBody" edit of the card as stored (replacing an older
// one); true when it was queued. A card without an issue queues nothing. The
// caller wakes the flusher once its transaction is committed.
bool queue_card_body_edit(SqliteRepository& database, const Card& card);

}  // namespace mw::actions
