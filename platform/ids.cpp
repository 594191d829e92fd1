/*
 * Pure checks: an id must pass three text tests, and a number a range test in its own signedness,
 * before any conversion.
 */
#include "platform/ids.h"

#include <limits>

#include "platform/text.h"

namespace mw::ids {

bool is_usable_id(std::string_view id) { return !id.empty() && text::is_valid_utf8(id) && !text::has_non_id_chars(id); }

bool is_issue_number(std::int64_t number) { return number > 0; }

bool is_issue_number(std::uint64_t number) {
  // 9223372036854775807 still passes; one more would turn negative when stored as signed.
  return number > 0 && number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

}  // namespace mw::ids
