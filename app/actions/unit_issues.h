#pragma once
// Creating a new unit's GitHub issue, a sub-issue of its product's, for the
// product detail's "+" and the lookup's "create unit". Runs on a worker
// thread; each caller keeps its own log lines.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/issues_client.h"

namespace mw {

class SqliteRepository;

// How one caller's log lines about a unit's issue read: its tag and the
// words for a product without an issue of its own.
struct UnitSubIssueLog {
  std::string_view tag;
  std::string_view no_product_issue;
};

// Creates the unit's issue as a sub-issue of the product's through `issues`
// and stores its number with the unit (none stored without a `database`),
// logging each outcome in the caller's words.
void create_unit_sub_issue(std::optional<std::int64_t> product_issue_number, const std::string& product_id,
                           const std::string& product_name, const std::string& serial,
                           const github::SharedIssuesClient& issues, SqliteRepository* database,
                           const UnitSubIssueLog& log);

}  // namespace mw
