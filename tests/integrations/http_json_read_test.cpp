// What a listing says about the rows it read, and the one reader of a
// GraphQL answer's "errors".
#include "integrations/http/graphql_errors.h"
#include "integrations/http/listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace mw::http {
namespace {

TEST(Listing, IsWholeOnlyWithNothingLeftOutAndSaysWhatWasLeftOut) {
  Listing<int> listing;
  listing.rows = {1, 2};
  EXPECT_TRUE(listing.whole());
  for (const char* why : {"a", "b", "c", "d", "e"}) listing.leave_out(why);
  EXPECT_FALSE(listing.whole());
  EXPECT_EQ(left_out_summary(listing.left_out), "a; b; c; and 2 more");
}

// GitHub's and the store's answers are read alike; each client only words
// the failure its own way.
TEST(GraphqlErrors, AreReadInOnePlaceWhateverTheirShape) {
  using nlohmann::json;
  const struct {
    const char* answer;
    std::optional<std::string> github;  // joined with "(no message)"
    std::optional<std::string> store;   // joined without
    std::optional<std::string> throttled;
  } cases[] = {
      {R"({"data":{}})", std::nullopt, std::nullopt, std::nullopt},
      {R"({"data":{},"errors":null})", std::nullopt, std::nullopt, std::nullopt},
      {R"({"data":{},"errors":[]})", std::nullopt, std::nullopt, std::nullopt},
      {R"([{"errors":[{"message":"A"}]}])", std::nullopt, std::nullopt, std::nullopt},
      {R"({"errors":[{"message":"A"},{"type":"FORBIDDEN"},{"message":"B"}]})", "A; (no message); B", "A; B",
       std::nullopt},
      {R"({"errors":[{"message":"A"},{"extensions":{"code":"THROTTLED"}}]})", "A; (no message)", "A", "Throttled"},
      {R"({"errors":[{"message":"Slow","extensions":{"code":"THROTTLED"}}]})", "Slow", "Slow", "Slow"},
      {R"({"errors":"Internal","data":{}})", "`errors` is not an array", "`errors` is not an array", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto errors = graphql_errors(json::parse(c.answer));
    ASSERT_EQ(errors.has_value(), c.github.has_value()) << c.answer;
    if (!errors) continue;
    EXPECT_EQ(errors->joined("(no message)"), *c.github) << c.answer;
    EXPECT_EQ(errors->joined(), *c.store) << c.answer;
    EXPECT_EQ(errors->throttled, c.throttled) << c.answer;
  }
}

}  // namespace
}  // namespace mw::http
