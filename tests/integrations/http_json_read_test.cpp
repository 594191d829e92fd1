// The one reader of outside answers: nesting refused before anything is
// built, lists held to the page they asked for.
#include "integrations/http/json_read.h"
#include "integrations/http/listing.h"

#include <gtest/gtest.h>

#include <string>

namespace mw::http {
namespace {

using nlohmann::json;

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
  EXPECT_EQ(parse_json_sequence("[1]" + nested(65, '[', ']')).error(), too_deep);
  ASSERT_TRUE(parse_json(nested(64, '{', '}')));
  EXPECT_EQ(parse_json(nested(64, '[', ']'))->dump().size(), 129u);
  EXPECT_TRUE(parse_json("[1] x").error().starts_with("[json.exception.parse_error.101]"));
  EXPECT_FALSE(parse_json(""));
}

TEST(JsonRead, CappedListsKeepTheirFirstElementsAndTheRestOfTheAnswerReadsOn) {
  const ListCap caps[] = {{"nodes", 2}, {"", 3}};
  const auto page = parse_json(R"({"data":{"nodes":[{"id":1},{"id":2},{"id":3,"deep":[[{"k":[1]}]]},{"id":4}],
                                  "after":"read","tags":[1,2,3,4,5]},
                                  "rows":[[1,2,3,4],[5]]})",
                               {.caps = caps});
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["data"]["nodes"], json::parse(R"([{"id":1},{"id":2}])"));
  EXPECT_EQ((*page)["data"]["after"], "read");
  EXPECT_EQ((*page)["data"]["tags"].size(), 5u);  // not a capped list
  EXPECT_EQ((*page)["rows"], json::parse("[[1,2,3],[5]]"));
  EXPECT_EQ(parse_json("[{},{},{},{}]", {.caps = caps})->size(), 3u);

  const auto pages = parse_json_sequence("[1,2,3,4]\n[5] [6,7]", {.caps = caps});
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 3u);
  EXPECT_EQ((*pages)[0], json::parse("[1,2,3]"));
  EXPECT_EQ((*pages)[2], json::parse("[6,7]"));
}

TEST(JsonRead, ARepeatedMemberFailsTheWholeAnswer) {
  EXPECT_EQ(parse_json(R"([{"title":"a","n":[{"x":1}],"title":"b"}])").error(), "duplicate field `title`");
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
  EXPECT_EQ(*text_member(value, "missing"), std::nullopt);
  EXPECT_EQ(*text_member(value, "z"), std::nullopt);
  EXPECT_EQ(text_member(value, "n").error(), "`n` is not a text");
  EXPECT_EQ(*bool_member(value, "b"), true);
  EXPECT_EQ(bool_member(value, "t").error(), "`t` is not a boolean");
  EXPECT_EQ(*integer_member(value, "n"), 7);
  EXPECT_FALSE(integer_member(value, "big"));
  EXPECT_FALSE(integer_member(value, "t"));
  EXPECT_EQ(**array_member(value, "a"), json::parse("[1]"));
  EXPECT_EQ(*array_member(value, "missing"), nullptr);
  EXPECT_EQ(array_member(value, "o").error(), "`o` is not an array");
  EXPECT_TRUE(*object_member(value, "o"));
  EXPECT_FALSE(object_member(value, "a"));
  EXPECT_FALSE(text_member(json::parse("[1]"), "t"));
}

TEST(Listing, IsWholeOnlyWithNothingLeftOutAndSaysWhatWasLeftOut) {
  Listing<int> listing;
  listing.rows = {1, 2};
  EXPECT_TRUE(listing.whole());
  for (const char* why : {"a", "b", "c", "d", "e"}) listing.leave_out(why);
  EXPECT_FALSE(listing.whole());
  EXPECT_EQ(left_out_summary(listing.left_out), "a; b; c; and 2 more");
}

}  // namespace
}  // namespace mw::http
