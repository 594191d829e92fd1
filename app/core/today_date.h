#pragma once
// The UTC calendar date as text: the date of new notes and of a note's
// synced_at. Any thread may call it.

#include <chrono>
#include <string>

namespace mw {

// YYYY-MM-DD; a time before 1970 gives 1970-01-01.
std::string utc_date_text(std::chrono::system_clock::time_point time);
inline std::string today_date() { return utc_date_text(std::chrono::system_clock::now()); }

}  // namespace mw
