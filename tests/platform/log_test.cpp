// Log lines: a value with control characters can neither start a line of its
// own nor put raw controls on standard error; the tag and ordinary text stay
// as written.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>

namespace mw {
namespace {

using namespace std::string_literals;

TEST(Log, ControlCharactersInValuesAreEscaped) {
  const struct {
    std::string value, written;
  } cases[] = {
      {"SN-1\n[sync] forged line", "SN-1\\n[sync] forged line"},
      {"SN\0-2"s, "SN\\0-2"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"esc \x1b[31m red \x7f", "esc \\x1b[31m red \\x7f"},
      {"next line \u0085 kept out", "next line \\u0085 kept out"},
      {"bad \xFF and cut \xC3", "bad \\xff and cut \\xc3"},
      // Bidirectional formatting characters would reorder what follows them on a terminal.
      {"id \u202Egnp.exe", "id \\u202egnp.exe"},
      {"\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
       "\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
      // Invisible, or a line break where none is seen.
      {"Ann\u061C\u200B\uFEFF\u2028\u2029\u00AD", "Ann\\u061c\\u200b\\ufeff\\u2028\\u2029\\u00ad"},
      {"emoji joiner kept: \U0001F469\u200D\U0001F4BB", "emoji joiner kept: \U0001F469\u200D\U0001F4BB"},
      {"Élise 日本 🚀 \uFFFD C:\\path", "Élise 日本 🚀 \uFFFD C:\\path"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(log_escaped(c.value), c.written) << c.written;

  testing::internal::CaptureStderr();
  logf("[unit] Created unit {} for {}", "SN\n[x] y\0z"s, "P1");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[unit] Created unit SN\\n[x] y\\0z for P1\n");
}

TEST(Log, LongIdsAreCutWithoutSplittingACharacter) {
  EXPECT_EQ(log_id("PVTI_1"), "PVTI_1");
  EXPECT_EQ(log_id(std::string(64, 'a')), std::string(64, 'a'));
  EXPECT_EQ(log_id(std::string(4096, 'a')), std::string(64, 'a') + "…");
  EXPECT_EQ(log_id(std::string(63, 'a') + "é" + "tail"), std::string(63, 'a') + "…");
}

}  // namespace
}  // namespace mw
