#include "platform/text.h"

#include <gtest/gtest.h>

namespace mw::text {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  a b  ", "a b"},
      {"\t\n\r\v\fx\x0B", "x"},
      {"\u00A0\u2003name\u3000", "name"},
      {"\u200Bzero-width\u200B", "\u200Bzero-width\u200B"},  // not White_Space
      {"\u2028\u2029", ""},
      {"", ""},
      {"\xFF  ", "\xFF"},  // invalid bytes are kept
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(Text, ControlCharactersAreFoundAnywhere) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool control;
  } cases[] = {
      {"HEA-001", false},  {"Élise 日本 🚀", false}, {"", false},       {"a\nb", true},
      {"a\0b"s, true},     {"\tlead", true},        {"del\x7f", true}, {"next \u0085 line", true},
      {"bad \xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_control_chars(c.text), c.control) << c.text;
}

// Keys are names and keep their spaces, joiners included; ids keep only the
// plain space. Neither keeps what hides, reorders or breaks a line.
TEST(Text, FormatAndSeparatorCharactersInKeysAndIds) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool key_ok, id_ok;
  } cases[] = {
      {"Zelda Quartermain", true, true},
      {"Zo\u00eb \U0001F469\u200D\U0001F4BB", true, false},
      {"Ann\u00A0Lee", true, false},
      {"\u5C71\u7530\u3000\u592A\u90CE", true, false},
      {"Ann\u061C", false, false},
      {"zero\u200Bwidth", false, false},
      {"\uFEFFbom", false, false},
      {"line\u2028sep", false, false},
      {"para\u2029sep", false, false},
      {"soft\u00ADhyphen", false, false},
      {"P\0NUL\u202e"s, false, false},
      {"tab\t", false, false},
      {"\u2066isolated\u2069", false, false},
      {"PVTI_new\u200Done", true, false},
      {"non\u200Cjoiner", true, false},
      {"en\u2000quad", true, false},
      {"thin\u2009space", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!has_control_or_format_chars(c.text), c.key_ok) << c.text;
    EXPECT_EQ(!has_non_id_chars(c.text), c.id_ok) << c.text;
  }
}

TEST(Text, CaseMappingCoversNonAscii) {
  EXPECT_EQ(to_lower("ÄÖÜ Straße ΣΑΣ Ünïcode"), "äöü straße σασ ünïcode");
  EXPECT_EQ(to_upper("éa"), "ÉA");
  EXPECT_EQ(to_lower("A\xFFZ"), "a\xFFz");
  EXPECT_TRUE(starts_with_ci("Émile", "é"));
}

TEST(Text, ByteOrderPutsUppercaseBeforeLowercaseAndAsciiFirst) {
  EXPECT_TRUE(byte_less("Z", "a"));
  EXPECT_TRUE(byte_less("z", "é"));
  EXPECT_TRUE(byte_less("ab", "abc"));
  EXPECT_FALSE(byte_less("é", "z"));
}

TEST(Text, AsciiCaseFoldingLeavesOtherBytesAlone) {
  EXPECT_EQ(to_lower_ascii("WidGET É"), "widget É");
  EXPECT_TRUE(equals_ignore_ascii_case("widget", "WIDGET"));
  EXPECT_FALSE(equals_ignore_ascii_case("widget", "widget "));
  EXPECT_FALSE(equals_ignore_ascii_case("é", "É"));
  EXPECT_TRUE(equals_ignore_ascii_case("", ""));
}

TEST(Text, ValidationAndLossyDecoding) {
  struct Case {
    std::string in;
    bool valid;
    std::string lossy;
  } cases[] = {
      {"plain", true, "plain"},
      {"h\xC3\xA9", true, "hé"},
      {"\xC0\xAF", false, "\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xE2\x82", false, "a\uFFFD"},                          // truncated: one maximal subpart
      {"\xE2\x82"
       "b",
       false,
       "\uFFFD"
       "b"},
      {"\xF0\x9F\x98\x80", true, "😀"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.lossy;
    EXPECT_EQ(to_utf8_lossy(c.in), c.lossy);
  }
}

}  // namespace
}  // namespace mw::text
