#include "integrations/http/page_walk.h"

#include <fmt/format.h>

namespace mw::http {

std::optional<std::string> PageWalk::refuse_next(std::string_view next_cursor, std::size_t page_bytes) {
  ++pages_;
  bytes_ += page_bytes;
  if (bytes_ > bounds_.max_bytes) return fmt::format("more than {} bytes of rows", bounds_.max_bytes);
  if (pages_ >= bounds_.max_pages) return fmt::format("more than {} pages", bounds_.max_pages);
  if (!cursors_.emplace(next_cursor).second) return std::string("the answer repeated an earlier page's cursor");
  return std::nullopt;
}

}  // namespace mw::http
