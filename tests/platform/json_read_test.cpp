// The one reader of JSON text: nesting refused before anything is built,
// lists held to the page they asked for, a member given twice refused.
#include "platform/json_read.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/ids.h"

namespace mw::platform {
namespace {

using nlohmann::json;

// Builds well-formed JSON of an exact depth: each '{' brings a member name so that it can hold the
// next level, and a 1 sits in the middle. Depth 2 with braces gives {"a":{"a":1}}.
std::string nested(std::size_t depth, char open, char close) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open == '{' ? "{\"a\":" : std::string(1, open);
  text += "1";
  text += std::string(depth, close);
  return text;
}

TEST(JsonRead, DeepTextsAreRefusedBeforeTheyAreBuilt) {
  const std::string too_deep = "nested deeper than 64 levels";
  EXPECT_EQ(parse_json(nested(120'000, '[', ']')).error(), too_deep);
  EXPECT_EQ(parse_json(nested(300'000, '{', '}')).error(), too_deep);
  // The first text is fine and the second is one level over the limit, which fails the whole
  // sequence.
  EXPECT_EQ(parse_json_sequence("[1]" + nested(65, '[', ']')).error(), too_deep);
  ASSERT_TRUE(parse_json(nested(64, '{', '}')));
  // 64 openers, the 1 and 64 closers make 129 characters, so the deepest text allowed comes back
  // whole.
  EXPECT_EQ(parse_json(nested(64, '[', ']'))->dump().size(), 129u);
  // A text that passes the depth check but does not parse gives the JSON library's own message,
  // here for what follows the first value.
  EXPECT_TRUE(parse_json("[1] x").error().starts_with("[json.exception.parse_error.101]"));
  EXPECT_FALSE(parse_json(""));
}

TEST(JsonRead, CappedListsKeepTheirFirstElementsAndTheRestOfTheAnswerReadsOn) {
  const ListCap caps[] = {{"nodes", 2}, {"", 3}};
  // The third node is over the cap of 2 and holds lists and objects of its own. Dropping it must
  // end exactly at its closing brace, or "after" and "rows" would be lost or misplaced.
  const auto page = parse_json(R"({"data":{"nodes":[{"id":1},{"id":2},{"id":3,"deep":[[{"k":[1]}]]},{"id":4}],
                                  "after":"read","tags":[1,2,3,4,5]},
                                  "rows":[[1,2,3,4],[5]]})",
                               caps);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["data"]["nodes"], json::parse(R"([{"id":1},{"id":2}])"));
  EXPECT_EQ((*page)["data"]["after"], "read");
  EXPECT_EQ((*page)["data"]["tags"].size(), 5u);  // not a capped list
  // The cap of 3 works on lists that are not a member's value: [1,2,3,4] inside "rows" loses its
  // 4, and so does a list at the top level.
  EXPECT_EQ((*page)["rows"], json::parse("[[1,2,3],[5]]"));
  EXPECT_EQ(parse_json("[{},{},{},{}]", caps)->size(), 3u);

  // Texts may be parted by a newline or a space, and the caps start afresh in each.
  const auto pages = parse_json_sequence("[1,2,3,4]\n[5] [6,7]", caps);
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ((*pages)[0], json::parse("[1,2,3]"));
  EXPECT_EQ((*pages)[2], json::parse("[6,7]"));
}

TEST(JsonRead, ARepeatedMemberFailsTheWholeAnswer) {
  // The names seen in the outer object must outlast the inner object that opens and closes between
  // the two titles.
  EXPECT_EQ(parse_json(R"([{"title":"a","n":[{"x":1}],"title":"b"}])").error(), "duplicate field `title`");
  // A plain parse by the library would keep the last value, so PVTI_alice would silently replace
  // PVTI_bob.
  EXPECT_EQ(parse_json(R"({"data":{"node":{"id":"PVTI_bob","id":"PVTI_alice"}}})").error(), "duplicate field `id`");
  EXPECT_EQ(parse_json(R"({"a":{"b":1},"a":[2]})").error(), "duplicate field `a`");
  EXPECT_EQ(parse_json_sequence("[{\"x\":1}]\n[{\"x\":1,\"x\":2}]").error(), "duplicate field `x`");
  // The same name in sibling objects, or at two depths, is no repeat.
  EXPECT_TRUE(parse_json(R"([{"x":1},{"x":2}])"));
  EXPECT_TRUE(parse_json(R"({"x":{"x":1}})"));
}

TEST(JsonRead, AMemberIsReadAsItsTypeOrFails) {
  const json value = json::parse(R"({"t":"a","b":true,"n":7,"big":18446744073709551615,"a":[1],"o":{},"z":null})");
  EXPECT_EQ(*text_member(value, "t"), "a");
  // The star unwraps the result, leaving an optional: an absent member and a null one both read as
  // no value, not as an error.
  EXPECT_EQ(*text_member(value, "missing"), std::nullopt);
  EXPECT_EQ(*text_member(value, "z"), std::nullopt);
  EXPECT_EQ(text_member(value, "n").error(), "`n` is not a text");
  EXPECT_EQ(*bool_member(value, "b"), true);
  EXPECT_EQ(bool_member(value, "t").error(), "`t` is not a boolean");
  EXPECT_EQ(*integer_member(value, "n"), 7);
  // This is the largest unsigned 64-bit number; converted to a signed one it would become -1.
  EXPECT_FALSE(integer_member(value, "big"));
  EXPECT_FALSE(integer_member(value, "t"));
  EXPECT_EQ(**array_member(value, "a"), json::parse("[1]"));
  // A missing array is a successful read holding a null pointer, so callers must check the pointer
  // as well as the result.
  EXPECT_EQ(*array_member(value, "missing"), nullptr);
  EXPECT_EQ(array_member(value, "o").error(), "`o` is not an array");
  EXPECT_TRUE(*object_member(value, "o"));
  EXPECT_FALSE(object_member(value, "a"));
  // Asking a value that is no object for a member is an error, unlike a member that is missing.
  EXPECT_FALSE(text_member(json::parse("[1]"), "t"));
}

// The one id check and the one issue-number check, and the typed reads that
// use them: an id that can pass for another, or a number the store would
// keep as another, is refused wherever it is read.
TEST(JsonRead, IdsAndIssueNumbersPassTheOneCheck) {
  for (const char* id : {"PVTI_bob", "PVTSSF_lADO", "0f8a-11", "a b"}) EXPECT_TRUE(ids::is_usable_id(id)) << id;
  // Invisible joiners, look-alike spaces, direction marks, control characters and broken UTF-8 are
  // refused, while the ordinary space in "a b" above passes.
  for (const std::string id : {"", "PVTI_b\u200cob", "PVTI_b\u200dob", "PVTI_b\u00a0ob", "PVTI_b\u3000ob",
                               "PVTI_b\u200bob", "PVTI_b\u202eob", "PVTI_b\tob", "PVTI_b\u2028ob", "bad \xff"}) {
    EXPECT_FALSE(ids::is_usable_id(id)) << id;
  }
  EXPECT_TRUE(ids::is_issue_number(std::int64_t{1}));
  // The upper bound is the largest signed 64-bit number; one more is refused below. Both
  // signednesses are tried because the library keeps non-negative numbers as unsigned.
  EXPECT_TRUE(ids::is_issue_number(std::uint64_t{9223372036854775807u}));
  EXPECT_FALSE(ids::is_issue_number(std::int64_t{0}));
  EXPECT_FALSE(ids::is_issue_number(std::int64_t{-3}));
  EXPECT_FALSE(ids::is_issue_number(std::uint64_t{0}));
  EXPECT_FALSE(ids::is_issue_number(std::uint64_t{9223372036854775808u}));

  const json value = json::parse(R"({"id":"PVTI_bob","joined":"PVTI_b\u200cob","n":57,"zero":0,"neg":-1,
                                     "big":9223372036854775808,"text":"57","half":5.5,"none":null})");
  EXPECT_EQ(*id_member(value, "id"), "PVTI_bob");
  EXPECT_EQ(id_member(value, "joined").error(), "`joined` is not an id");
  // The type is checked before the id's form, so a number gets the text error.
  EXPECT_EQ(id_member(value, "n").error(), "`n` is not a text");
  EXPECT_EQ(*id_member(value, "none"), std::nullopt);
  EXPECT_EQ(*issue_number_member(value, "n"), 57);
  for (const char* key : {"zero", "neg", "big"}) {
    EXPECT_EQ(issue_number_member(value, key).error(), fmt::format("`{}` is not an issue number", key));
  }
  for (const char* key : {"text", "half"}) EXPECT_FALSE(issue_number_member(value, key)) << key;
  EXPECT_EQ(*issue_number_member(value, "missing"), std::nullopt);
}

// A file of records is read member by member, each costing only itself: the
// frame must be one object, and each value is read by the one reader.
TEST(JsonRead, MembersOfAnObjectAreReadEachOnItsOwn) {
  // The frame is hard on purpose: a brace inside a string, a repeated key, an invalid number and
  // an escaped key, with whitespace around the parts.
  const std::string text =
      " {\"a\": [1, {\"x\": \"}\"}] ,\n \"b\":{\"y\":1,\"y\":2}, \"a\": 05, \"c\\u0021\": \"t\"} \n";
  const auto members = parse_json_members(text);
  ASSERT_TRUE(members) << members.error();
  // Both "a" members are kept, in the order written; a repeat is refused only inside a member's
  // value.
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].key, "a");
  EXPECT_EQ((*members)[0].text, R"([1, {"x": "}"}])");
  EXPECT_EQ(*(*members)[0].value, json::parse(R"([1, {"x": "}"}])"));
  EXPECT_EQ((*members)[1].value.error(), "duplicate field `y`");
  EXPECT_EQ((*members)[1].text, R"({"y":1,"y":2})");
  EXPECT_EQ((*members)[2].key, "a");
  // A leading zero is not valid JSON, so 05 fails, yet the member after it is still read.
  EXPECT_FALSE((*members)[2].value);
  EXPECT_EQ((*members)[3].key, "c!");
  EXPECT_TRUE(parse_json_members("{}")->empty());
  // Here the frame itself is broken, so no members are returned. A missing value counts as such a
  // break, and an unclosed string swallows the closing brace.
  for (const std::string bad : {"", "[]", "{", R"({"a":1,})", R"({"a" 1})", R"({"a":})", R"({"a":1} x)", R"({a:1})",
                                R"({"a":1}})", "{\"a\":\"open}"}) {
    EXPECT_FALSE(parse_json_members(bad)) << bad;
  }
}

}  // namespace
}  // namespace mw::platform
