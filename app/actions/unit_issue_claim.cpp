#include "app/actions/unit_issue_claim.h"

#include <fmt/format.h>

#include <mutex>
#include <set>

#include "service/db/repository.h"

namespace mw::actions {
namespace {

std::mutex claims_mutex;
std::set<std::pair<std::string, std::string>> claimed_units;  // guarded by claims_mutex

}  // namespace

UnitIssueClaim::~UnitIssueClaim() {
  std::lock_guard lock(claims_mutex);
  claimed_units.erase(unit_);
}

std::expected<std::shared_ptr<const UnitIssueClaim>, std::string> claim_unit_issue(SqliteRepository& database,
                                                                                   std::string_view product_id,
                                                                                   std::string_view serial) {
  // Read under the lock: a worker stores its number before it lets the unit
  // go, so the read sees either the number or the claim.
  std::lock_guard lock(claims_mutex);
  auto unit = database.get_product_unit(product_id, serial);
  if (!unit) return std::unexpected(to_string(unit.error()));
  if (!*unit) return std::unexpected(std::string("not stored"));
  if ((*unit)->github_issue_number)
    return std::unexpected(fmt::format("already has issue #{}", *(*unit)->github_issue_number));
  if (!claimed_units.emplace(product_id, serial).second)
    return std::unexpected(std::string("its issue is being created"));
  return std::make_shared<const UnitIssueClaim>(std::string(product_id), std::string(serial));
}

}  // namespace mw::actions
