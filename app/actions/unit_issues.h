#pragma once
// Adding a new unit, for the product detail's "+" and the lookup's "create
// unit": the unit is stored at once, and its GitHub issue, a sub-issue of its
// product's, is queued and given a first try by a worker, which stores the
// number. Each caller keeps its own log lines.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/pending_edit_payloads.h"
#include "integrations/github/issues_client.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw::actions {

// How one caller's log lines about a unit's issue read: its tag, the words
// for a product without an issue of its own, and its worker's name. Texts
// that live as long as the program.
struct UnitSubIssueLog {
  std::string_view tag;
  std::string_view no_product_issue;
  std::string_view thread = "unit-issue";
};

// Stores a new unit of the product: "Available", on no card, with no issue.
// A unit already stored under this serial keeps its state, card and issue.
// UI thread.
DbResult<void> add_unit(SqliteRepository& database, std::string_view product_id, std::string_view serial);

// When the unit may have a sub-issue now (claim_unit_issue; otherwise logs
// "{tag} No subissue for '{}': {}"), queues its create ("CreateUnitIssue")
// and starts a worker giving it its first try. The worker waits for `issues`
// (a live client's probe may still be looking for gh). Refused, the create
// stays queued and the flusher retries it with back-off; `on_left_queued`
// (on the worker) says so once. A unit of a product whose own issue create
// is queued waits in the queue behind it; of a product with neither, it gets
// none ("{tag} Product {} {no_product_issue}, skipping subissue"). The create
// (issue_creates.h) renders the unit as stored when it is applied, so a state
// or card saved while it waits reaches GitHub with it.
void start_unit_sub_issue(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                          const Product& product, const std::string& serial, const UnitSubIssueLog& log,
                          std::function<void()> on_left_queued = {});

}  // namespace mw::actions
