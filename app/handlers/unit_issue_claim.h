#pragma once
// Whether a new unit's GitHub sub-issue may be created now. A unit gets one
// issue: none when the stored unit already carries an issue number, and none
// while a worker of this process is creating one for that serial (a second
// "create" of the same serial before the first worker finished). The claim is
// process-wide because every client of the process writes the one repository
// on GitHub; a replaced client's worker still holds its serial.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace mw {

class SqliteRepository;

// Holds the serial while its sub-issue is being created; released when the
// last copy goes, so a later create may try again after a failure.
class UnitIssueClaim {
 public:
  explicit UnitIssueClaim(std::string serial) : serial_(std::move(serial)) {}
  UnitIssueClaim(const UnitIssueClaim&) = delete;
  UnitIssueClaim& operator=(const UnitIssueClaim&) = delete;
  ~UnitIssueClaim();

 private:
  std::string serial_;
};

// Re-reads the unit stored under the product. A claim when it is stored
// without an issue number and no other worker holds its serial; otherwise why
// not ("already has issue #{}", "its issue is being created", "not stored",
// or the read's error).
std::expected<std::shared_ptr<const UnitIssueClaim>, std::string> claim_unit_issue(SqliteRepository& database,
                                                                                    std::string_view product_id,
                                                                                    std::string_view serial);

}  // namespace mw
