/*
 * Checks the debug text form of variants, records, optionals and quoted strings, with control
 * characters escaped and accented letters kept as they are.
 */
#include "platform/debug_form.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(DebugForm, VariantsAndRecords) {
  EXPECT_EQ(debug_variant("Unauthorized"), "Unauthorized");
  EXPECT_EQ(debug_variant("Transport", "say \"hi\"\\\n\ttab"), "Transport(\"say \\\"hi\\\"\\\\\\n\\ttab\")");
  // The explicit length of 4 keeps the embedded NUL, which would otherwise end the string after
  // two characters.
  EXPECT_EQ(debug_quoted(std::string("a\x01\0b", 4)), "\"a\\u{1}\\0b\"");
  EXPECT_EQ(debug_quoted("\r\b\f\x1f\x7f"), "\"\\r\\u{8}\\u{c}\\u{1f}\\u{7f}\"");
  EXPECT_EQ(debug_quoted("héllo"), "\"héllo\"");
  EXPECT_EQ(debug_record("ProductRef", {{"product_id", debug_quoted("p1")}, {"serial_id", debug_optional({})}}),
            "ProductRef { product_id: \"p1\", serial_id: None }");
  EXPECT_EQ(debug_record("Empty", {}), "Empty {}");
  EXPECT_EQ(debug_optional(std::string("x")), "Some(\"x\")");
}

}  // namespace
}  // namespace mw
