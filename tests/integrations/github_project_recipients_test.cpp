/*
 * Checks how project rows turn into recipients. A key is derived from the GitHub profile URL or
 * else from the title, the item id is vetted, and the remaining fields are then copied by rules of
 * their own. A row that fails either check yields a warning carrying its item id in place of a
 * recipient, so the tests read both lists of the result together. The colour and list helpers are
 * also called directly for their edge cases.
 */
#include "integrations/github/project_recipients.h"

#include <gtest/gtest.h>

namespace mw::github {
namespace {

// A field left out of the map stands for a column without a value, which the copying rules tell
// apart from an empty string.
ProjectRow row(std::string id, std::unordered_map<std::string, std::string> fields) {
  return {std::move(id), std::move(fields)};
}

TEST(ProjectRecipients, KeyComesFromTheProfileUrlElseTheTitle) {
  struct Case {
    std::unordered_map<std::string, std::string> fields;
    std::string want;
  };
  const std::vector<Case> cases = {
      {{{"github_profile_url", "  https://github.com/SomeUser/ "}, {"Title", "Other"}}, "someuser"},
      {{{"github_profile_url", "https://GitHub.com//"}}, "github.com"},
      {{{"github_profile_url", "https://example.org/me"}, {"Title", "Ann Lee"}}, "Ann Lee"},
      {{{"github_profile_url", "https://github.com/Bob?tab=repos"}}, "bob?tab=repos"},
      {{{"github_profile_url", "   "}, {"Title", "  Jos\u00e9 Ortega \u00a0"}}, "Jos\u00e9 Ortega"},
  };
  for (const auto& c : cases) {
    std::vector<RecipientWarning> warnings;
    EXPECT_EQ(recipient_key(row("I", c.fields), warnings), c.want);
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(ProjectRecipients, RowsWithoutKeyAreWarnedAndSkipped) {
  // I2 and I4 share the title "A" and both come through: equal keys are not merged at this stage.
  // Recipients and warnings each keep the order of the rows.
  const auto out = project_rows_to_recipients(
      {row("I1", {{"Title", "  "}}), row("I2", {{"Title", "A"}}), row("I3", {}), row("I4", {{"Title", "A"}})});
  ASSERT_EQ(out.recipients.size(), 2u);
  EXPECT_EQ(out.recipients[0].item_id, "I2");
  EXPECT_EQ(out.recipients[1].item_id, "I4");
  ASSERT_EQ(out.warnings.size(), 2u);
  EXPECT_EQ(out.warnings[0].item_id, "I1");
  EXPECT_EQ(out.warnings[0].message, "missing Title and github_profile_url \u2014 cannot derive recipient key");
  EXPECT_EQ(out.warnings[1].item_id, "I3");
}

TEST(ProjectRecipients, KeysAndItemIdsWithControlOrFormatCharactersAreRefused) {
  using namespace std::string_literals;
  // The s suffix keeps the text after the NUL; a plain literal would end there and leave the
  // acceptable title "nul". U+0085 is a control too, but its UTF-8 bytes are C2 85, so looking
  // only for bytes below 0x20 would miss it.
  const std::unordered_map<std::string, std::string> refused[] = {
      {{"Title", "nul\0id"s}},
      {{"Title", "esc \x1b[2J"}},
      {{"Title", "line\nbreak"}},
      {{"Title", "tab\there"}},
      {{"Title", "next \u0085 line"}},
      {{"Title", "evil\u202Etxt.exe"}},
      {{"Title", "\u2066isolated\u2069"}},
      {{"Title", "mark\u200F"}},
      {{"Title", "Ann\u061C"}},
      {{"Title", "zero\u200Bwidth"}},
      {{"Title", "\uFEFFbom"}},
      {{"Title", "line\u2028sep"}},
      // A login with a control is refused, not traded for the title.
      {{"github_profile_url", "https://github.com/bad\x1bname"}, {"Title", "Fine"}},
  };
  for (const auto& fields : refused) {
    const auto out = project_rows_to_recipients({row("PVTI_x", fields)});
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(out.recipients.empty()) << out.recipients.front().recipient_key;
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0].item_id, "PVTI_x");
    EXPECT_EQ(out.warnings[0].message, "missing Title and github_profile_url \u2014 cannot derive recipient key");
  }
  // An item id is stored and sent back with every field write: what a key
  // refuses, and the joiners and spaces a name may hold, refuse its row.
  for (const std::string& item_id : {"PVTI_\x1b[2J"s, "PVTI_\0x"s, "PVTI_\u2028x"s, "PVTI_\u202Ex"s, "PVTI_\u200Cx"s,
                                     "PVTI_new\u200Done"s, "PVTI_\u00A0x"s, "PVTI_\u2000x"s, "PVTI_\u3000x"s}) {
    // The title is a good key, so only the item id can cause the refusal.
    const auto out = project_rows_to_recipients({row(item_id, {{"Title", "Fine"}})});
    EXPECT_TRUE(out.recipients.empty()) << out.recipients.front().item_id;
    ASSERT_EQ(out.warnings.size(), 1u);
    EXPECT_EQ(out.warnings[0].item_id, item_id);
    EXPECT_EQ(out.warnings[0].message, "item id holds a control, format or separator character \u2014 row skipped");
  }
  // Marks that are not controls stay part of a name.
  const auto kept = project_rows_to_recipients({row("I", {{"Title", "Zo\u00eb \U0001F469\u200D\U0001F4BB"}})});
  // The emoji is two code points held together by U+200D, the same joiner that refuses an item id
  // above.
  ASSERT_EQ(kept.recipients.size(), 1u);
  EXPECT_TRUE(kept.warnings.empty());
}

TEST(ProjectRecipients, FieldsAreCopiedByTheirRules) {
  const auto out = project_rows_to_recipients({row("I1", {{"Title", "Ann"},
                                                          {"discord_username", ""},
                                                          {"discord_user_id", "42"},
                                                          {"Vision Rx - OD", "   "},
                                                          {"Vision Rx - OS", " -1.25 "},
                                                          {"Purpose", "Friend"},
                                                          {"Purpose_color", "GREEN"},
                                                          {"product_names", " Lens ,, Strap ,"},
                                                          {"product_shopify_urls", ",,"}})});
  ASSERT_EQ(out.recipients.size(), 1u);
  const auto& r = out.recipients[0];
  EXPECT_EQ(r.recipient_key, "Ann");
  // Present but empty stays an empty string, while the absent avatar hash below is nullopt.
  EXPECT_EQ(r.discord_username, "");
  EXPECT_EQ(r.discord_user_id, "42");
  EXPECT_EQ(r.avatar_hash, std::nullopt);
  // A prescription of blanks only counts as absent; any other is copied untrimmed, as " -1.25 "
  // shows.
  EXPECT_EQ(r.vision_rx_od, std::nullopt);
  EXPECT_EQ(r.vision_rx_os, " -1.25 ");
  EXPECT_EQ(r.purpose, "Friend");
  EXPECT_EQ(r.purpose_color, "#4caf50");
  EXPECT_EQ(r.shopify_profile_url, std::nullopt);
  // Splitting at the commas gives " Lens ", "", " Strap " and "". Each piece is trimmed and the
  // empty ones are dropped, leaving two.
  EXPECT_EQ(r.product_names, (std::vector<std::string>{"Lens", "Strap"}));
  EXPECT_TRUE(r.product_shopify_urls.empty());

  EXPECT_EQ(project_rows_to_recipients({row("I", {{"Title", "x"}})}).recipients[0].purpose_color, "#ffffff");
  EXPECT_TRUE(split_list_field(std::nullopt).empty());
}

TEST(ProjectRecipients, OptionColours) {
  // Names match by exact case and spelling, so "green" and "GREY" get the same white as an empty
  // name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"BLUE", "#4a7cff"},  {"GREEN", "#4caf50"}, {"YELLOW", "#f0c030"}, {"ORANGE", "#f0a030"},
      {"RED", "#e05050"},   {"PINK", "#e060a0"},  {"PURPLE", "#9060e0"}, {"GRAY", "#8a92a8"},
      {"green", "#ffffff"}, {"", "#ffffff"},      {"GREY", "#ffffff"},
  };
  for (const auto& [name, hex] : cases) EXPECT_EQ(option_color_hex(name), hex) << name;
}

}  // namespace
}  // namespace mw::github
