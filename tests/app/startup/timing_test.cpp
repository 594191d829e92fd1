/*
 * Formats nanosecond counts from a table and compares the text: 1,000 ns already reads 1µs, while
 * 61 seconds stay seconds, with a fraction of up to nine digits.
 */
#include "app/startup/timing.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(Timing, DurationsUseTheLargestFittingUnitWithoutTrailingZeros) {
  using std::chrono::nanoseconds;
  const struct {
    std::int64_t ns;
    std::string_view text;
  } cases[] = {
      {0, "0ns"},
      {999, "999ns"},
      {1'000, "1µs"},
      {1'500, "1.5µs"},
      {12'345'600, "12.3456ms"},
      {1'000'000, "1ms"},
      {1'200'000'000, "1.2s"},
      {61'000'000'001, "61.000000001s"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration(nanoseconds{c.ns}), c.text) << c.ns;
}

}  // namespace
}  // namespace mw
