#pragma once
// UTC time texts of the local store: the stamp of a queued edit and of an
// applied migration.

#include <chrono>
#include <cstdint>
#include <string>

namespace mw {

// A calendar date of the proleptic Gregorian calendar.
struct CivilDate {
  std::uint64_t year = 0;
  std::uint64_t month = 0;
  std::uint64_t day = 0;
  bool operator==(const CivilDate&) const = default;
};

// The proleptic Gregorian date of `days` since 1970-01-01.
CivilDate civil_from_days(std::uint64_t days);

// YYYY-MM-DDTHH:MM:SSZ (the year grows past four digits when it must).
std::string format_utc_timestamp(std::uint64_t seconds);

// Whole seconds since 1970; 0 for a time before 1970.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point time);
inline std::uint64_t unix_seconds_now() { return unix_seconds(std::chrono::system_clock::now()); }

}  // namespace mw
