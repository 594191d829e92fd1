/*
 * Cuts a UTC time to whole days since 1970 and prints the civil date they give, zero-padded.
 */
#include "app/core/today_date.h"

#include <fmt/format.h>

#include "service/db/timestamp.h"

namespace mw {

std::string utc_date_text(std::chrono::system_clock::time_point time) {
  const CivilDate date = civil_from_days(unix_seconds(time) / 86400);
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

}  // namespace mw
