// The age captions of the note lines at each boundary of their units.
#include <fmt/chrono.h>
#include <gtest/gtest.h>

#include "app/board/view_model.h"

namespace mw {
namespace {

constexpr std::int64_t kNow = 1709640000;  // 2024-03-05T12:00:00Z

std::string stamp_before_now(std::int64_t seconds) {
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}", fmt::gmtime(static_cast<std::time_t>(kNow - seconds)));
}

TEST(NoteAgeCaption, EachUnitStartsAtItsBoundaryAndTruncates) {
  const struct {
    std::int64_t seconds_ago;
    const char* caption;  // nullptr: the date text itself
  } cases[] = {
      {0, "just now"},      {59, "just now"},       {60, "1m ago"},      {3599, "59m ago"},   {3600, "1h ago"},
      {86399, "23h ago"},   {86400, "1d ago"},      {604799, "6d ago"},  {604800, "1w ago"},  {2591999, "4w ago"},
      {2592000, "1mo ago"}, {31535999, "12mo ago"}, {31536000, nullptr}, {-3600, "just now"},  // a date in the future
  };
  for (const auto& c : cases) {
    const std::string date = stamp_before_now(c.seconds_ago);
    EXPECT_EQ(relative_time(date, kNow), c.caption ? c.caption : date) << c.seconds_ago;
  }
}

}  // namespace
}  // namespace mw
