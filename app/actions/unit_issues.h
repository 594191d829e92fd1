#pragma once
// Adding a new unit, for the product detail's "+" and the lookup's "create
// unit": the unit is stored at once, and a worker creates its GitHub issue
// as a sub-issue of its product's and stores the number. Each caller keeps
// its own log lines.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/issues_client.h"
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

// Starts a worker creating the unit's sub-issue (create_unit_sub_issue)
// when it may have one now (claim_unit_issue); otherwise logs "{tag} No
// subissue for '{}': {}". The worker waits for `issues` (a live client's
// probe may still be looking for gh). Anything thrown in the worker ends only the worker,
// logged as "{tag} PANIC caught: {}".
void start_unit_sub_issue(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                          const Product& product, const std::string& serial, const UnitSubIssueLog& log);

// Creates the unit's issue as a sub-issue of the product's through `issues`
// and stores its number with the unit (none stored without a `database`),
// logging each outcome in the caller's words.
void create_unit_sub_issue(std::optional<std::int64_t> product_issue_number, const std::string& product_id,
                           const std::string& product_name, const std::string& serial,
                           const github::SharedIssuesClient& issues, SqliteRepository* database,
                           const UnitSubIssueLog& log);

}  // namespace mw::actions
