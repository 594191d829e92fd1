#pragma once
// The sync cycle's card issue step: creating the issue of every assigned card
// that has none (then posting its earlier notes). How a card's issue title
// and body are filled, and the queuing of the body and title edits of cards
// the cycle changed (`queue_card_issue_updates`), are the queue's (included
// here for the steps). Runs on the sync thread.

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

// Creates the "mw-card" issue of every stored card without one that is not
// unassigned, stores its number and posts the card's unposted notes. The
// number of issues created, or the database error's message. A card whose
// last create got no answer takes the open card issue that create made (the
// body naming the card's order and recipient, held by no other card) instead
// of a second one. Either way the number goes through the one door
// (actions::store_issue_number), whose transaction queues the body and title
// edits for whatever the issue lacks of the card as stored then, so an item
// taken off while the create waited on GitHub is taken off the issue too.
std::expected<std::size_t, std::string> sync_card_issues(const github::GhIssuesClient& issues,
                                                         SqliteRepository& database);

}  // namespace mw::sync
