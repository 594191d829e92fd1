#include "platform/nesting_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace mw::platform {
namespace {

TEST(JsonNesting, CountsBracketsOutsideStringsOnly) {
  const struct {
    std::string text;
    bool within_two;
  } cases[] = {
      {"[{}]", true},
      {"[{\"a\":[]}]", false},
      {"[1, {\"a\": 2}, [3]]", true},
      {"[\"[[[{{{\"]", true},
      {"[\"\\\"[[[\"]", true},    // an escaped quote does not end the text
      {"[\"\\\\\"[[]]]", false},  // an escaped backslash does
      {"]]]]{[[]]}", false},      // closers too many do not make room
      {"\"[[[", true},            // an unclosed string runs to the end
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting_within(c.text, 2), c.within_two) << c.text;
  EXPECT_TRUE(json_nesting_within(std::string(kMaxNestingDepth, '[')));
  EXPECT_FALSE(json_nesting_within(std::string(kMaxNestingDepth + 1, '{')));
}

}  // namespace
}  // namespace mw::platform
