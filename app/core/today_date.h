#pragma once
// The current time in whole seconds, and the UTC calendar date as text: the
// date of new notes and of a note's synced_at. Any thread may call them.

#include <chrono>
#include <string>

namespace mw {

inline std::chrono::sys_seconds now_seconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// YYYY-MM-DD; a time before 1970 gives 1970-01-01.
std::string utc_date_text(std::chrono::system_clock::time_point time);
inline std::string today_date() { return utc_date_text(std::chrono::system_clock::now()); }

}  // namespace mw
