#include "platform/field_bounds.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace mw::bounds {
namespace {

TEST(FieldBounds, TheProjectFieldsAreFoundByTheirNamesOnly) {
  ASSERT_NE(project_field("Vision Rx - OD"), nullptr);
  EXPECT_EQ(project_field("Vision Rx - OD")->label, "Rx OD");
  EXPECT_EQ(project_field("Notes"), nullptr);
  EXPECT_EQ(project_field("vision rx - od"), nullptr);  // GitHub's names are matched exactly
  EXPECT_EQ(too_long(kRxOd), "Rx OD is too long (at most 4096 bytes)");
}

// A made-up text is cut at a character's start, "…" included in the bound,
// and a cut text is cut no further.
TEST(FieldBounds, AMadeUpTextIsCutToItsBoundAtACharacter) {
  const std::string fits(kTextBytes, 'a');
  EXPECT_EQ(cut_to(kIssueTitle, fits), fits);
  for (const std::string& tail : {std::string("b"), std::string("é"), std::string("€€€"), std::string("😀")}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      const std::string text = std::string(kTextBytes - shift, 'a') + tail + tail + tail + tail + "!";
      const std::string cut = cut_to(kIssueTitle, text);
      EXPECT_LE(cut.size(), kTextBytes) << tail << shift;
      EXPECT_GE(cut.size(), kTextBytes - 6) << tail << shift;
      EXPECT_TRUE(cut.ends_with("…"));
      EXPECT_TRUE(text::is_valid_utf8(cut)) << tail << shift;
      EXPECT_EQ(cut_to(kIssueTitle, cut), cut);
    }
  }
}

}  // namespace
}  // namespace mw::bounds
