#pragma once
// The queued issue creates of products and units, as the first try and the
// flusher apply them: each issue is made from what is stored when it is
// applied, and its number goes through the one door (issue_numbers.h),
// which brings the issue up to what the store holds by then (a create
// converges), so a save made while the create ran reaches GitHub after it.

#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_apply.h"

namespace mw::actions {

// The body of a product's issue, whoever writes it: the product's JSON block
// (its id, image address and Shopify URL, null where absent), fenced.
std::string product_issue_body(std::string_view product_id, const std::optional<std::string>& image_url,
                               const std::optional<std::string>& shopify_url);

// The body of a unit's issue: its serial, product, state and card, fenced.
std::string unit_issue_body(const SerialInstance& unit);

// Applies a queued "CreateProductIssue": the stored product's issue, made
// from what is stored now, its number stored through store_issue_number. A
// product gone needs none. One given its number meanwhile makes none and
// queues its body edit from the store: the door settles the create it
// converges, so only a store an older version left reaches this. An earlier
// attempt whose outcome is unknown is looked for on GitHub before another
// issue is made (unsure_writes.h), and the issue found converges like one
// made now. Any thread.
ApplyResult create_queued_product_issue(const CreateProductIssue& create, const github::GhIssuesClient& issues,
                                        SqliteRepository& database);

// Applies a queued "CreateUnitIssue": the stored unit's sub-issue under its
// product's issue, its body the unit's state and card as stored now, its
// number stored through store_issue_number. A unit or product gone needs
// none; a unit given its number meanwhile makes none and queues its
// "UpdateUnitState" from the store, as a product does; a product still
// without an issue fails the attempt. An earlier attempt whose outcome is unknown is
// looked for on GitHub first (unsure_writes.h).
ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database);

}  // namespace mw::actions
