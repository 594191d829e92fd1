#pragma once
// The sync cycle's card issue steps: queuing body and title edits of cards
// whose issue-relevant fields changed in the cycle, and creating the issue of
// every assigned card that has none (then posting its earlier notes). How a
// card's issue title and body are filled is the card actions' (included here
// for the steps). Runs on the sync thread.

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "app/actions/queue/card_issue_edits.h"
#include "app/sync/edit_hooks.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw::sync {

// For each card of `after` that has an issue and was in `before`: queues an
// "UpdateCardBody" edit when its references, status or status date changed
// and an "UpdateCardTitle" edit when its references, recipient name, order id
// or order name changed; wakes the flusher after each queued edit.
void queue_card_issue_updates(SqliteRepository& database, const std::vector<Card>& before,
                              const std::vector<Card>& after, const WakeFlusher& wake_flusher);

// Creates the "mw-card" issue of every stored card without one that is not
// unassigned, stores its number and posts the card's unposted notes. The
// number of issues created, or the database error's message. A card whose
// last create got no answer takes the open card issue that create made (the
// body naming the card's order and recipient, held by no other card) instead
// of a second one, and brings its title and body up to date.
std::expected<std::size_t, std::string> sync_card_issues(const github::GhIssuesClient& issues,
                                                         SqliteRepository& database);

}  // namespace mw::sync
