#pragma once
// The bounds every paged read keeps, whatever the peer says about further
// pages: a peer that always has a next page, or hands back a cursor it gave
// before, would otherwise keep the read going and its rows growing for ever.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace mw::http {

// An honest cursor is a few dozen bytes; a longer one is held once per page
// and would grow the read by its size each time.
inline constexpr std::size_t kMaxCursorBytes = 4 * 1024;

struct PageBounds {
  std::size_t max_pages = 1000;
  std::size_t max_bytes = std::size_t{256} << 20;  // what the read holds: its rows and the cursors it keeps
};

// Follows one paged read, page by page.
class PageWalk {
 public:
  explicit PageWalk(PageBounds bounds) : bounds_(bounds) {}

  // Called after each page with the bytes its kept rows hold and the cursor
  // of the page it leads to: why that page must not be asked for ("the
  // answer gave a cursor of more than {} bytes", "the answer repeated an
  // earlier page's cursor", "more than {} pages", "more than {} bytes of
  // rows and cursors"), or nothing when the read may go on.
  std::optional<std::string> refuse_next(std::string_view next_cursor, std::size_t page_bytes);

 private:
  PageBounds bounds_;
  std::size_t pages_ = 0;
  std::size_t bytes_ = 0;
  std::unordered_set<std::string> cursors_;
};

}  // namespace mw::http
