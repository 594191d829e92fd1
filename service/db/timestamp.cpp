/*
 * Turns clock times into UTC text using integer arithmetic: whole seconds split into a day count,
 * converted to a date, and a remainder within the day.
 */
#include "service/db/timestamp.h"

#include <fmt/format.h>

namespace mw {

CivilDate civil_from_days(std::uint64_t days) {
  // Days are shifted to an era starting 0000-03-01 so that the leap day falls
  // at the end of each computed year.
  const std::uint64_t z = days + 719468;
  // Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10: January 1, with 1 added to the year
  // 1969 because January and February end the March-based year.
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const std::uint64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::uint64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {.year = year, .month = month, .day = day};
}

std::string format_utc_timestamp(std::uint64_t seconds) {
  const std::uint64_t rest = seconds % 86400;
  const CivilDate date = civil_from_days(seconds / 86400);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, rest / 3600,
                     rest % 3600 / 60, rest % 60);
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
  // Floor takes half a second before 1970 to -1, which becomes 0.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

}  // namespace mw
