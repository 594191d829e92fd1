// The one reader of outside answers: nesting refused before anything is
// built, lists held to the page they asked for.
#include "integrations/http/json_read.h"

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

TEST(JsonRead, RepeatedMembersFailOnlyWhenAsked) {
  const std::string text = R"([{"title":"a","n":[{"x":1}],"title":"b"}])";
  EXPECT_EQ((*parse_json(text))[0]["title"], "b");
  EXPECT_EQ(parse_json(text, {.refuse_repeated_members = true}).error(), "duplicate field `title`");
  EXPECT_TRUE(parse_json(R"([{"x":1},{"x":2}])", {.refuse_repeated_members = true}));
}

}  // namespace
}  // namespace mw::http
