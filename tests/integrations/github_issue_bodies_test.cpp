/*
 * Pins the text that passes between the program and GitHub issues: card titles, the JSON blocks
 * written into issue bodies, and the quoted notes kept in comments. Bodies are checked in both
 * directions. A writer builds JSON, `wrap_json_block` fences it, and the parsers must give back
 * the same values or refuse with a set message. Much of the file is about refusal: wrong types,
 * doubled members, invisible characters and deep nesting each have their own error text, which the
 * tests compare by prefix or in full. The tests share no state, so their order does not matter.
 */
#include "integrations/github/issue_bodies.h"

#include <gtest/gtest.h>

#include "platform/field_bounds.h"

namespace mw::github {
namespace {

using nlohmann::json;

// A title names the first product, then the serial, then a count of the products left over, then
// the order in square brackets. A part that is not given takes its brackets and its space with it.
TEST(CardIssueTitle, BuildsEachPartOnlyWhenGiven) {
  struct Case {
    std::vector<std::string> products;
    std::optional<std::string> serial, order;
    std::string want;
  };
  // Three products show the first and count the other two, hence `(+2)`. The order is copied as it
  // was given, so `#1042` keeps its sign and `1042` gains none.
  const std::vector<Case> cases = {
      {{}, {}, {}, "Alice - (no products)"},
      {{"Lens"}, {}, {}, "Alice - Lens"},
      {{"Lens", "Strap"}, "S-17", "#1042", "Alice - Lens S-17 (+1) [#1042]"},
      {{"Lens", "Strap", "Case"}, {}, "1042", "Alice - Lens (+2) [1042]"},
  };
  for (const auto& c : cases) EXPECT_EQ(card_issue_title("Alice", c.products, c.serial, c.order), c.want);
}

// A name and a product each within their bounds make a title past the
// title's, which the listing a retry looks in would refuse: it is cut.
TEST(CardIssueTitle, IsCutToTheTitlesBound) {
  // The name alone fills the bound, so the cut falls inside it and nothing of the product, serial
  // or order is left. The ellipsis takes three bytes in UTF-8, which is why the name keeps
  // `kTextBytes - 3` of them and the total comes to the bound exactly.
  const std::string name(bounds::kTextBytes, 'n');
  const std::string title = card_issue_title(name, {std::string(bounds::kTextBytes, 'p')}, "S-1", "#1042");
  EXPECT_EQ(title.size(), bounds::kTextBytes);
  EXPECT_EQ(title, name.substr(0, bounds::kTextBytes - 3) + "…");
}

// The whole text is compared, so key order, two-space indent and the missing newline after the
// closing fence are all fixed. Optional members that are unset are written as null rather than
// dropped, and the accented letter stays as UTF-8 instead of becoming an escape.
TEST(CardIssueBody, RendersIndentedSortedJsonInAFenceWithNulls) {
  CardIssueBody body{
      .card_id = "#1042",
      .recipient_key = "jos\u00e9",
      .product_refs = {{.product_id = "p1", .serial_id = "S-1", .product_name = "Lens \"Pro\""}, {.product_id = "p2"}},
      .shipment_status = "In Transit"};
  EXPECT_EQ(render_card_issue_body(body),
            "```json\n"
            "{\n"
            "  \"card_id\": \"#1042\",\n"
            "  \"product_refs\": [\n"
            "    {\n"
            "      \"product_id\": \"p1\",\n"
            "      \"product_name\": \"Lens \\\"Pro\\\"\",\n"
            "      \"serial_id\": \"S-1\"\n"
            "    },\n"
            "    {\n"
            "      \"product_id\": \"p2\",\n"
            "      \"product_name\": null,\n"
            "      \"serial_id\": null\n"
            "    }\n"
            "  ],\n"
            "  \"recipient_key\": \"jos\u00e9\",\n"
            "  \"schema_version\": 1,\n"
            "  \"shipment_status\": \"In Transit\",\n"
            "  \"shipment_status_date\": null,\n"
            "  \"shopify_order_id\": null\n"
            "}\n"
            "```");

  // With no products the list is still written, as `[]` on a line of its own. The newline and
  // indent in the searched text make sure of that.
  const std::string empty = render_card_issue_body({.card_id = "c", .recipient_key = ""});
  EXPECT_NE(empty.find("\n  \"product_refs\": [],\n"), std::string::npos) << empty;
}

TEST(IssueBodies, ProductAndUnitBodiesRoundTripThroughTheirWriters) {
  // Both texts hold characters outside ASCII, which have to come through the writer and the parser
  // unchanged. The shop URL is left unset to show that it is written as null and read back as
  // nullopt.
  const ProductIssueBody product{.product_id = "6f1c-\u00fc", .image_url = "https://x/\u2603.jpg"};
  const std::string product_text = wrap_json_block(product_issue_json(product));
  EXPECT_EQ(product_text,
            "```json\n{\n  \"image_url\": \"https://x/\u2603.jpg\",\n  \"product_id\": \"6f1c-\u00fc\",\n"
            "  \"schema_version\": 1,\n  \"shopify_product_url\": null\n}\n```");
  auto read = parse_product_issue_body(product_text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->product_id, product.product_id);
  EXPECT_EQ(read->image_url, product.image_url);
  EXPECT_EQ(read->shopify_product_url, std::nullopt);

  // The product sync's unfenced form reads the same.
  auto bare = parse_product_issue_body("\n  " + pretty_json(product_issue_json(product)) + "\n\n");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_EQ(bare->image_url, product.image_url);

  // Unlike the product above, this unit has its optional member set, so the card id is seen to
  // survive the round trip.
  const ProductUnitIssueBody unit{.serial_id = "S-9", .product_id = "p", .state = "Assigned", .assigned_card_id = "c1"};
  const std::string unit_text = wrap_json_block(unit_issue_json(unit));
  EXPECT_EQ(unit_text,
            "```json\n{\n  \"assigned_card_id\": \"c1\",\n  \"product_id\": \"p\",\n  \"schema_version\": 1,\n"
            "  \"serial_id\": \"S-9\",\n  \"state\": \"Assigned\"\n}\n```");
  auto unit_read = parse_unit_issue_body(unit_text);
  ASSERT_TRUE(unit_read) << unit_read.error();
  EXPECT_EQ(unit_read->serial_id, "S-9");
  EXPECT_EQ(unit_read->state, "Assigned");
  EXPECT_EQ(unit_read->assigned_card_id, "c1");
}

TEST(IssueBodies, FencesAreReadByTheirRules) {
  struct Case {
    std::string body;
    bool ok;
    std::string error_prefix;
  };
  const std::string obj = R"({"schema_version": 1, "product_id": "p"})";
  // An opening fence may be bare or tagged `json` in lower case, and text after the closing fence
  // is ignored. Other tags, or words ahead of the fence, end in a JSON parse error. An opening
  // fence with no closing one has its own message, even though the object inside is complete.
  const std::vector<Case> cases = {
      {"```json\n" + obj + "\n```", true, ""},
      {"```json\n" + obj + "\n```\nfree text after", true, ""},
      {"```\n" + obj + "\n```", true, ""},
      {"  \n" + obj + "\n ", true, ""},
      {"```json\n" + obj, false, "Missing closing ``` fence"},
      {"```JSON\n" + obj + "\n```", false, "JSON parse error: "},
      {"```jsonc\n" + obj + "\n```", false, "JSON parse error: "},
      {"intro\n```json\n" + obj + "\n```", false, "JSON parse error: "},
  };
  for (const auto& c : cases) {
    auto r = parse_product_issue_body(c.body);
    EXPECT_EQ(r.has_value(), c.ok) << c.body;
    // The error is read only when there is one, so an unexpected success is reported by the check
    // above instead.
    if (!c.ok && !r) {
      EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << r.error();
    }
  }
}

TEST(IssueBodies, RecordReadingRules) {
  struct Case {
    std::string json;
    bool ok;
  };
  // The version must be a whole number that fits 32 unsigned bits: 4294967295 is read and
  // 4294967296 is refused. Unknown members are skipped, and null counts as absent for an optional
  // member but not for a required one.
  const std::vector<Case> product_cases = {
      {R"({"schema_version": 1, "product_id": "p", "image_url": null})", true},
      {R"({"schema_version": 4294967295, "product_id": "p", "extra": {"x": 1}})", true},
      {R"({"schema_version": 1})", false},
      {R"({"schema_version": 4294967296, "product_id": "p"})", false},
      {R"({"schema_version": -1, "product_id": "p"})", false},
      {R"({"schema_version": 1.5, "product_id": "p"})", false},
      {R"({"schema_version": "1", "product_id": "p"})", false},
      {R"({"schema_version": null, "product_id": "p"})", false},
      {R"({"schema_version": 1, "product_id": null})", false},
      {R"({"schema_version": 1, "product_id": "p", "image_url": 3})", false},
      {R"([1])", false},
  };
  for (const auto& c : product_cases) {
    auto r = parse_product_issue_body(c.json);
    EXPECT_EQ(r.has_value(), c.ok) << c.json;
    if (!r) {
      EXPECT_TRUE(r.error().starts_with("ProductIssueBody deserialize error: ")) << r.error();
    }
  }

  // A member given twice names no row: the body is refused, never read as
  // its first or its last.
  EXPECT_EQ(parse_product_issue_body(R"({"schema_version": 1, "product_id": "a", "product_id": "b"})").error(),
            "JSON parse error: duplicate field `product_id`");
  EXPECT_EQ(
      parse_unit_issue_body(
          R"({"schema_version": 1, "serial_id": "S-1", "product_id": "p", "state": "Available", "state": "Assigned"})")
          .error(),
      "JSON parse error: duplicate field `state`");

  auto no_version = parse_unit_issue_body(R"({"serial_id": "s", "product_id": "p", "state": "Available"})");
  ASSERT_FALSE(no_version);
  EXPECT_TRUE(no_version.error().starts_with("ProductUnitIssueBody deserialize error: ")) << no_version.error();
  // Neither a later version nor an unknown state is refused: version 2 is handed on as read, and
  // the state `X` passes.
  auto v2 = parse_unit_issue_body(R"({"schema_version": 2, "serial_id": "s", "product_id": "p", "state": "X"})");
  ASSERT_TRUE(v2) << v2.error();
  EXPECT_EQ(v2->schema_version, 2u);
  EXPECT_EQ(v2->assigned_card_id, std::nullopt);
}

// Ids read from a body hold no control, format or separator character; the
// card a unit is assigned to is a recipient's name and keeps its spaces.
TEST(IssueBodies, IdsWithInvisibleOrLineBreakingCharactersAreRefused) {
  const struct {
    std::string unit;  // serial_id, product_id, assigned_card_id members
    std::string error;
  } cases[] = {
      {R"("serial_id": "S-1", "product_id": "P1", "assigned_card_id": "Ann Lee\u200D")", ""},
      {R"("serial_id": "S-1", "product_id": "P\u0000NUL\u202e")", "`product_id`"},
      {R"("serial_id": "S\u200b1", "product_id": "P1")", "`serial_id`"},
      {R"("serial_id": "S\u00a01", "product_id": "P1")", "`serial_id`"},
      {R"("serial_id": "S-1", "product_id": "\ufeffP1")", "`product_id`"},
      {R"("serial_id": "S-1", "product_id": "P1", "assigned_card_id": "Ann\u2028Lee")", "`assigned_card_id`"},
      {R"("serial_id": "S-1", "product_id": "P1", "assigned_card_id": "Ann\u061c")", "`assigned_card_id`"},
  };
  for (const auto& c : cases) {
    const auto unit = parse_unit_issue_body(R"({"schema_version": 1, "state": "Available", )" + c.unit + "}");
    if (c.error.empty()) {
      EXPECT_TRUE(unit) << unit.error();
      continue;
    }
    ASSERT_FALSE(unit) << c.unit;
    EXPECT_EQ(unit.error(), "ProductUnitIssueBody deserialize error: invalid value for " + c.error +
                                ": it holds a control, format or separator character");
  }
  EXPECT_EQ(parse_product_issue_body(R"({"schema_version": 1, "product_id": "P\u0000NUL\u202e"})").error(),
            "ProductIssueBody deserialize error: invalid value for `product_id`: it holds a control, format or "
            "separator character");
}

TEST(IssueBodies, DeepOrLongValuesAreRefusedByTypeNeverPrinted) {
  // Gives `depth` opening brackets and as many closing ones, so `nested(2)` is `[[]]`.
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string deep = R"({"schema_version": 1, "product_id": )" + nested(30000) + "}";
  EXPECT_EQ(parse_product_issue_body("```json\n" + deep + "\n```").error(),
            "JSON parse error: the value nests deeper than 64 levels");
  // These braces are not closed, yet the answer is about depth and not about syntax.
  EXPECT_EQ(extract_json_block(std::string(65, '{')).error(),
            "JSON parse error: the value nests deeper than 64 levels");
  // Brackets inside texts do not count.
  ASSERT_TRUE(parse_product_issue_body(R"({"schema_version": 1, "product_id": ")" + nested(100) + "\"}"));

  struct Case {
    std::string json;
    std::string error;
  };
  // The object itself is one level, so `nested(63)` inside it reaches exactly 64 and is still
  // read. Where a value has the wrong type, the message gives its type and not its content, so
  // 100000 letters do not end up in an error.
  const Case cases[] = {
      {R"({"schema_version": 1, "product_id": "p", "extra": )" + nested(63) + "}", ""},
      {R"({"schema_version": 1, "product_id": )" + nested(63) + "}",
       "ProductIssueBody deserialize error: invalid type array for `product_id`, expected a string"},
      {R"({"schema_version": 1, "product_id": "p", "image_url": ")" + std::string(100000, 'x') + "\"}", ""},
      {R"({"schema_version": 1, "product_id": "p", "image_url": {"a": ")" + std::string(100000, 'x') + "\"}}",
       "ProductIssueBody deserialize error: invalid type object for `image_url`, expected a string"},
      {R"({"schema_version": [1], "product_id": "p"})",
       "ProductIssueBody deserialize error: invalid value of type array for `schema_version`, expected u32"},
  };
  for (const Case& c : cases) {
    auto r = parse_product_issue_body(c.json);
    EXPECT_EQ(r ? "" : r.error(), c.error) << c.json.substr(0, 80);
  }
}

TEST(NoteComment, FormatsAndParsesBack) {
  // An empty note is the marker and a blank line, with no quoted line after it.
  EXPECT_EQ(format_note_comment(""), "`mw-note`\n\n");
  // The carriage return and the final newline are dropped. The second line ends in two
  // underscores, one from the note and one from the markup, and reading removes only the outer
  // pair.
  EXPECT_EQ(format_note_comment("one\r\ntwo_\n"), "`mw-note`\n\n> _one_\n> _two__");
  EXPECT_EQ(parse_note_comment("`mw-note`\n\n> _one_\n> _two__"), "one\ntwo_");

  // Each note here could be damaged by careless stripping: outer blanks, an empty line in the
  // middle, a lone underscore, and underscores on both sides of a line break.
  for (const std::string note : {"plain", "  blanks kept  ", "a\n\nb", "_", "caf\u00e9 \u2603", "line_\n_line"}) {
    EXPECT_EQ(parse_note_comment(format_note_comment(note)), note) << note;
  }
  // A marker with nothing after it is an empty note, which differs from the nullopt given below
  // for a comment that is no note.
  EXPECT_EQ(parse_note_comment("`mw-note`"), "");
  // Blanks before the marker and words after it are ignored, and a line without the quote markup
  // is taken as it is.
  EXPECT_EQ(parse_note_comment("\n  `mw-note` trailing\n\nbare line\n> _x_"), "bare line\nx");
  EXPECT_EQ(parse_note_comment("a normal comment"), std::nullopt);
  EXPECT_EQ(parse_note_comment("mw-note"), std::nullopt);
}

}  // namespace
}  // namespace mw::github
