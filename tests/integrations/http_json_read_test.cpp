// What a listing says about the rows it read.
#include "integrations/http/listing.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mw::http
