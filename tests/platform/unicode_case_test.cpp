// Full case mapping: the one-to-many mappings and the final sigma that the
// simple mapping misses.
#include "platform/unicode_case.h"

#include <gtest/gtest.h>

namespace mw::text {
namespace {

TEST(UnicodeCase, LowerCasesFully) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"ANNA", "anna"},
      {"Jo\xC3\x85NNE", "jo\xC3\xA5nne"},                                    // Å
      {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},                               // İ becomes i + combining dot
      {"\xCE\x9F\xCE\x94\xCE\xA5\xCE\xA3\xCE\xA3\xCE\x95\xCE\xA5\xCE\xA3",   // ΟΔΥΣΣΕΥΣ
       "\xCE\xBF\xCE\xB4\xCF\x85\xCF\x83\xCF\x83\xCE\xB5\xCF\x85\xCF\x82"},  // οδυσσευς, final ς
      {"\xCE\xA3", "\xCF\x83"},                                              // a lone Σ is no word end
      {"\xCE\x91\xCE\xA3 B", "\xCE\xB1\xCF\x82 b"},                          // ΑΣ B: word ends before the space
      {"ab\xFF"
       "C",
       "ab\xFF"
       "c"},  // invalid bytes pass through
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.in), c.out) << c.in;
}

TEST(UnicodeCase, UpperCasesFully) {
  EXPECT_EQ(to_upper_full("stra\xC3\x9F"
                          "e"),
            "STRASSE");
  EXPECT_EQ(to_upper_full("\xEF\xAC\x81"), "FI");  // ﬁ ligature
  EXPECT_EQ(to_upper_full("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
  EXPECT_EQ(first_char_upper_full("\xC3\x9F"
                                  "x"),
            "SS");
  EXPECT_EQ(first_char_upper_full(" a"), " ");
  EXPECT_EQ(first_char_upper_full(""), "");
}

}  // namespace
}  // namespace mw::text
