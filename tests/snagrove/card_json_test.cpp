/*
 * Fixes the JSON shape of a card and of the item squares nested in it. Structs are converted to
 * json and then examined in two ways: by their full key lists, and by fragments of the compact
 * text for values that need escaping, a sign or padding. Because the key lists are compared whole,
 * adding, renaming or removing a field fails here until the list is updated.
 */
#include "snagrove/card_json.h"

#include <gtest/gtest.h>

#include "snagrove/router.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;

// Iteration follows the object's own order, which is also the order in which dump writes the keys,
// so the result stands for the written text.
std::vector<std::string> keys_as_written(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(CardJson, CardObjectsListTheirKeysInByteOrder) {
  CardDataJson card;
  // One default square is enough to give item_squares[0] something to list below; an empty list
  // would have no element to read.
  card.item_squares.push_back(ItemSquareJson{});
  const json value = card;
  EXPECT_EQ(keys_as_written(value),
            (std::vector<std::string>{"active_item_id",    "archive_state",        "contact_secondary",
                                      "discord_user_id",   "discord_username",     "email",
                                      "github_issue_url",  "has_unassigned_units", "is_stale",
                                      "is_unassigned",     "item_display_label",   "item_squares",
                                      "missing_label",     "package_id",           "partial_return_warning",
                                      "purpose_color",     "purpose_label",        "recipient_id",
                                      "recipient_initial", "recipient_name",       "refresh_disabled",
                                      "refresh_error",     "refresh_label",        "remove_confirming",
                                      "retry_label",       "shopify_customer_url", "shopify_order_url",
                                      "show_error",        "show_refresh",         "stale_label",
                                      "status_date",       "status_pill",          "unassigned_customer_name"}));
  EXPECT_EQ(keys_as_written(value["item_squares"][0]),
            (std::vector<std::string>{"bg_color_index", "display_name", "has_image", "image_url", "initials",
                                      "is_dimmed", "item_id", "product_name", "serial_id", "serial_label"}));
}

TEST(CardJson, ValuesAreWrittenAsTheRowHoldsThem) {
  CardDataJson card{.recipient_name = "Zoë \"Z\" \\ Line\nTwo\x01",
                    .archive_state = -2,
                    .is_unassigned = true,
                    .purpose_color = rgb_hex(10, 11, 12)};
  // Negative numbers here and in archive_state are written unchanged, neither clamped nor replaced
  // by a default.
  card.item_squares.push_back(ItemSquareJson{.item_id = "p1", .bg_color_index = -7, .is_dimmed = true});
  const std::string text = compact_json(json(std::vector<CardDataJson>{card, card}));
  EXPECT_NE(text.find(R"("recipient_name":"Zoë \"Z\" \\ Line\nTwo\u0001")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("archive_state":-2,)"), std::string::npos);
  EXPECT_NE(text.find(R"("purpose_color":"#0a0b0c")"), std::string::npos);
  EXPECT_NE(text.find(R"("item_squares":[{"bg_color_index":-7,"display_name":"","has_image":false,)"),
            std::string::npos);
  // Parsing the text again shows that the escapes left it well formed and that both cards are in
  // it.
  EXPECT_EQ(json::parse(text).size(), 2u);

  // Empty lists are written as [], never as null, both inside a card and for the whole answer.
  EXPECT_EQ(compact_json(json(CardDataJson{})["item_squares"]), "[]");
  EXPECT_EQ(compact_json(json(std::vector<CardDataJson>{})), "[]");
}

TEST(CardJson, ColoursAreSevenLowerCaseCharacters) {
  EXPECT_EQ(rgb_hex(0, 0, 0), "#000000");
  // Each channel takes two hex digits: 255 is ff, 171 is ab, and 1 is padded to 01, which keeps
  // the length at seven.
  EXPECT_EQ(rgb_hex(255, 171, 1), "#ffab01");
  EXPECT_EQ(rgb_hex(10, 11, 12), "#0a0b0c");
}

}  // namespace
}  // namespace mw::snagrove
