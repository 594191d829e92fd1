/*
 * Checks that purpose options keep their order, names and ids while a colour name turns into hex
 * text, with white for a name that isn't known.
 */
#include "app/session/purpose_options.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(PurposeOptions, ColourNamesBecomeTheirHexTexts) {
  EXPECT_EQ(purpose_options_from({{.id = "opt1", .name = "Research", .color = "BLUE"},
                                  {.id = "opt2", .name = "Loan", .color = "NOT_A_COLOUR"}}),
            (std::vector<PurposeOption>{{.name = "Research", .id = "opt1", .color = "#4a7cff"},
                                        {.name = "Loan", .id = "opt2", .color = "#ffffff"}}));
}

}  // namespace
}  // namespace mw
