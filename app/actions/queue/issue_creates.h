#pragma once
// The queued issue creates of products and units, as the first try and the
// flusher apply them: each issue is made from what is stored when it is
// applied, and its number is stored with it in a transaction that also
// brings the issue up to what the store holds by then (a create converges),
// so a save made while the create ran reaches GitHub after it.

#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_apply.h"

namespace mw::actions {

// The body of a product's issue, whoever writes it: the product's JSON block
// (its id, image address and Shopify URL, null where absent), fenced.
std::string product_issue_body(std::string_view product_id, const std::optional<std::string>& image_url,
                               const std::optional<std::string>& shopify_url);

// A create converges: once its issue's number is known, the same
// transaction that stores the number compares the row as stored with what
// the issue holds (`issue.title` and `issue.body`: what was sent, or what an
// issue found again carries) and queues the body edit for any difference. A
// save made while the create was queued or under way found no number and
// queued nothing; this carries it. A save after the number is stored queues
// its own edit. Both run inside the caller's transaction, after the number is
// stored; true when an edit was queued (the caller wakes the flusher once the
// transaction is committed). A row gone meanwhile needs none. A product's
// and a unit's titles are their names, which no save changes.
bool converge_product_issue(SqliteRepository& database, std::string_view product_id, const github::CreatedIssue& issue);
bool converge_unit_issue(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                         const github::CreatedIssue& issue);

// Applies a queued "CreateProductIssue": the stored product's issue, made
// from what is stored now, its number stored with it and the create
// converged. A product gone or given its issue meanwhile needs none. An
// earlier attempt whose outcome is unknown is looked for on GitHub before
// another issue is made (unsure_writes.h), and the issue found converges
// like one made now. Any thread.
ApplyResult create_queued_product_issue(const CreateProductIssue& create, const github::GhIssuesClient& issues,
                                        SqliteRepository& database);

// Applies a queued "CreateUnitIssue": the stored unit's sub-issue under its
// product's issue, its body the unit's state and card as stored now, its
// number stored with it and the create converged. A unit or product gone, or
// a unit given its issue meanwhile, needs none; a product still without an
// issue fails the attempt. An earlier attempt whose outcome is unknown is
// looked for on GitHub first (unsure_writes.h).
ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database);

}  // namespace mw::actions
