#include "integrations/http/page_walk.h"

#include <fmt/format.h>

namespace mw::http {

std::optional<std::string> PageWalk::refuse_next(std::string_view next_cursor, std::size_t page_bytes) {
  ++pages_;
  if (next_cursor.size() > kMaxCursorBytes)
    return fmt::format("the answer gave a cursor of more than {} bytes", kMaxCursorBytes);
  // Every cursor stays in the set, so it counts as the rows do.
  bytes_ += page_bytes + next_cursor.size();
  if (bytes_ > bounds_.max_bytes) return fmt::format("more than {} bytes of rows and cursors", bounds_.max_bytes);
  if (pages_ >= bounds_.max_pages) return fmt::format("more than {} pages", bounds_.max_pages);
  if (!cursors_.emplace(next_cursor).second) return std::string("the answer repeated an earlier page's cursor");
  return std::nullopt;
}

}  // namespace mw::http
