#pragma once
// The queued issue creates of products and units, as the first try and the
// flusher apply them: each issue is made from what is stored when it is
// applied, so GitHub gets what the store holds then, and its number is
// stored with it.

#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_apply.h"

namespace mw::actions {

// The body of a product's issue, whoever writes it: the product's JSON block
// (its id, image address and Shopify URL, null where absent), fenced.
std::string product_issue_body(std::string_view product_id, const std::optional<std::string>& image_url,
                               const std::optional<std::string>& shopify_url);

// Applies a queued "CreateProductIssue": the stored product's issue, made
// from what is stored now, and its number stored with it. A product gone or
// given its issue meanwhile needs none. An earlier attempt whose outcome is
// unknown is looked for on GitHub before another issue is made
// (unsure_writes.h). Any thread.
ApplyResult create_queued_product_issue(const CreateProductIssue& create, const github::GhIssuesClient& issues,
                                        SqliteRepository& database);

// Applies a queued "CreateUnitIssue": the stored unit's sub-issue under its
// product's issue, its body the unit's state and card as stored now, its
// number stored with it. A state or card saved while the create was under
// way (stored without an edit, as the unit had no issue) is queued as the
// unit's "UpdateUnitState" once the number is stored. A unit or product
// gone, or a unit given its issue meanwhile, needs none; a product still
// without an issue fails the attempt. An earlier attempt whose outcome is
// unknown is looked for on GitHub first (unsure_writes.h).
ApplyResult create_queued_unit_issue(const CreateUnitIssue& create, const github::GhIssuesClient& issues,
                                     SqliteRepository& database);

}  // namespace mw::actions
