#pragma once
// Whether a new unit's GitHub sub-issue may be created now. A unit gets one
// issue: none when the stored unit already carries an issue number, and none
// while a worker of this process is creating one for that unit (a second
// "create" of the same serial under the same product before the first worker
// finished). A unit is its product's serial: the same serial under another
// product is another unit with its own issue. The claim is process-wide
// because every client of the process writes the one repository on GitHub; a
// replaced client's worker still holds its unit.

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// Holds the unit while its sub-issue is being created; released when the
// last copy goes, so a later create may try again after a failure.
class UnitIssueClaim {
 public:
  UnitIssueClaim(std::string product_id, std::string serial) : unit_(std::move(product_id), std::move(serial)) {}
  UnitIssueClaim(const UnitIssueClaim&) = delete;
  UnitIssueClaim& operator=(const UnitIssueClaim&) = delete;
  ~UnitIssueClaim();

 private:
  std::pair<std::string, std::string> unit_;  // product id, serial
};

// Re-reads the unit stored under the product. A claim when it is stored
// without an issue number and no other worker holds it; otherwise why
// not ("already has issue #{}", "its issue is being created", "not stored",
// or the read's error).
std::expected<std::shared_ptr<const UnitIssueClaim>, std::string> claim_unit_issue(SqliteRepository& database,
                                                                                   std::string_view product_id,
                                                                                   std::string_view serial);

}  // namespace mw::actions
