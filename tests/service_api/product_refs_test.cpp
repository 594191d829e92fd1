// The stored form of a card's product references: exact text written, and
// which texts read back as which lists.
#include "service/api/product_refs.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(ProductRefs, WritesCompactJsonInFieldOrderWithNulls) {
  EXPECT_EQ(product_refs_to_json({}), "[]");
  // An absent optional is written as null, not left out. In the raw string below, \" and \n are
  // two characters each: the JSON escapes, not the quote and newline themselves.
  EXPECT_EQ(product_refs_to_json(
                {{.product_id = "p1"}, {.product_id = "p2", .serial_id = "SN-7", .product_name = "Lens \"A\"\nv2"}}),
            R"([{"product_id":"p1","serial_id":null,"product_name":null},)"
            R"({"product_id":"p2","serial_id":"SN-7","product_name":"Lens \"A\"\nv2"}])");
}

TEST(ProductRefs, RoundTripKeepsOrderDuplicatesAndOddTexts) {
  // Empty strings must come back as empty and not as absent, and the two equal entries must not be
  // merged. The third field mixes a tab, a backslash, a control character and multi-byte text,
  // which all have to survive escaping.
  const std::vector<ProductRef> refs = {
      {.product_id = "", .serial_id = "", .product_name = ""},
      {.product_id = "p", .product_name = "tab\there \\ \x01 déjà 🚚"},
      {.product_id = "p", .product_name = "tab\there \\ \x01 déjà 🚚"},
      {.product_id = "q", .serial_id = "SN-1"},
  };
  EXPECT_EQ(product_refs_from_json(product_refs_to_json(refs)), refs);
}

TEST(ProductRefs, BadUtf8IsReplacedNotFatal) {
  // The byte 0xFF can't occur in UTF-8. It is stored as U+FFFD, the bytes EF BF BD, so the
  // reference survives with a changed id.
  const std::string text = product_refs_to_json({{.product_id = "a\xff"}});
  EXPECT_EQ(product_refs_from_json(text), (std::vector<ProductRef>{{.product_id = "a\xEF\xBF\xBD"}}));
}

// One text and the list it should read as. An empty list is expected both for a valid empty array
// and for a refused text, since the reader's result doesn't tell them apart. The name becomes part
// of the test's name, so it must be unique and hold only letters, digits or underscores.
struct ReadCase {
  const char* name;
  const char* text;
  std::vector<ProductRef> expected;
};
// GoogleTest finds this by argument type and prints the case name instead of its own dump of the
// struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadProductRefs : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadProductRefs, GivesTheListOrNothing) {
  EXPECT_EQ(product_refs_from_json(GetParam().text), GetParam().expected);
}

// Refusal covers the whole text: one bad element, such as a second one without product_id, also
// discards the good one before it. Unknown keys are skipped, but a known key with the wrong type
// is not treated as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadProductRefs,
    testing::Values(
        ReadCase{"EmptyText", "", {}}, ReadCase{"EmptyArray", " [ ] ", {}},
        ReadCase{"MissingOptionalsAreAbsent", R"([{"product_id":"p"}])", {{.product_id = "p"}}},
        ReadCase{"NullOptionalsAreAbsent",
                 R"([{"product_name":null,"serial_id":null,"product_id":"p"}])",
                 {{.product_id = "p"}}},
        ReadCase{"UnknownKeysOfAnyTypeAreSkipped",
                 R"([{"product_id":"p","qty":2,"meta":{"a":1,"b":2},"tags":[1,{"x":null}],"serial_id":"s"}])",
                 {{.product_id = "p", .serial_id = "s"}}},
        // The one reader refuses a member given twice at any depth.
        ReadCase{"AKeyTwiceInsideAnUnknownKeyLosesAll", R"([{"product_id":"p","meta":{"a":1,"a":2}}])", {}},
        ReadCase{"SecondElementWithoutProductIdLosesAll", R"([{"product_id":"p"},{"serial_id":"s"}])", {}},
        ReadCase{"ProductIdNumber", R"([{"product_id":7}])", {}},
        ReadCase{"ProductIdNull", R"([{"product_id":null}])", {}},
        ReadCase{"SerialNumber", R"([{"product_id":"p","serial_id":12}])", {}},
        ReadCase{"NameObject", R"([{"product_id":"p","product_name":{}}])", {}},
        ReadCase{"RepeatedKey", R"([{"product_id":"p","product_id":"q"}])", {}},
        ReadCase{"RepeatedOptionalKey", R"([{"product_id":"p","serial_id":null,"serial_id":"s"}])", {}},
        ReadCase{"TopLevelObject", R"({"product_id":"p"})", {}},
        ReadCase{"ElementNotObject", R"([{"product_id":"p"},"q"])", {}},
        ReadCase{"NestedArray", R"([[{"product_id":"p"}]])", {}}, ReadCase{"InvalidJson", R"([{"product_id":"p"})", {}},
        ReadCase{"TrailingText", R"([] [])", {}},
        // The form the store holds, and texts that start like it.
        ReadCase{"WrittenForm",
                 R"([{"product_id":"p","serial_id":"s","product_name":null},)"
                 R"({"product_id":"q","serial_id":null,"product_name":"Lens"}])",
                 {{.product_id = "p", .serial_id = "s"}, {.product_id = "q", .product_name = "Lens"}}},
        ReadCase{"WrittenFormWithEscapes",
                 R"([{"product_id":"p\"\u00e9","serial_id":null,"product_name":"\\"}])",
                 {{.product_id = "p\"\xC3\xA9", .product_name = "\\"}}},
        ReadCase{"WrittenFormCutShort", R"([{"product_id":"p","serial_id":null,"product_name":null})", {}},
        ReadCase{"WrittenFormThenText", R"([{"product_id":"p","serial_id":null,"product_name":null}]x)", {}},
        ReadCase{"WrittenFormRepeatedKey",
                 R"([{"product_id":"p","serial_id":null,"product_name":null,"product_id":"q"}])",
                 {}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

TEST(ProductRefs, TextNestedPastTheCapReadsAsNothing) {
  // An unknown key may hold any value, but not one nested past the cap.
  const auto nested = [](std::size_t depth) {
    // The outer array and the object are two levels, so depth 64 takes 62 brackets inside them. A
    // depth below 2 would wrap the unsigned subtraction.
    return R"([{"product_id":"p","x":)" + std::string(depth - 2, '[') + std::string(depth - 2, ']') + "}]";
  };
  const std::vector<ProductRef> one = {{.product_id = "p"}};
  // 64 levels is the deepest text accepted; one more loses the whole list, even though the nested
  // value sits under a key that is skipped.
  EXPECT_EQ(product_refs_from_json(nested(64)), one);
  EXPECT_EQ(product_refs_from_json(nested(65)), std::vector<ProductRef>{});
  // Far past the cap, where a reader that recursed without a limit could run out of stack instead
  // of returning.
  EXPECT_EQ(product_refs_from_json(nested(100000)), std::vector<ProductRef>{});
  // The same depth with no object around it, so the cap can't depend on being inside an unknown
  // key.
  EXPECT_EQ(product_refs_from_json(std::string(100000, '[') + std::string(100000, ']')), std::vector<ProductRef>{});
}

TEST(ProductRefs, IssueBodyFormHasEveryKeyInByteOrder) {
  // Here product_name comes before serial_id, the reverse of the stored form, and an absent name
  // is still written as null.
  EXPECT_EQ(product_ref_body_json({.product_id = "p", .serial_id = "s"}).dump(),
            R"({"product_id":"p","product_name":null,"serial_id":"s"})");
}

}  // namespace
}  // namespace mw
