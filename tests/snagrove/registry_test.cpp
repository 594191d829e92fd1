/*
 * Tests the property and callback tables through the functions that read them, using small tables
 * of its own in place of the program's. The tables feed both the registry listing and the error
 * texts, which name the permitted entries in table order. The remaining tests cover the values
 * that arrive for those entries: a property value or a callback argument must have the declared
 * JSON kind, and integers are cut to 32 bits. Failures come back as texts in an expected-style
 * result, so the tests compare error() directly.
 */
#include "snagrove/registry.h"

#include <gtest/gtest.h>

#include <array>

#include "snagrove/router.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;

// The two flags are readable and then writable. connection-status is the one read-only entry,
// needed for the not-writable text below.
constexpr std::array<PropertyInfo, 3> kProperties{{
    {"search-text", "string", true, true},
    {"connection-status", "int", true, false},
    {"toast-visible", "bool", true, true},
}};
constexpr std::array<std::string_view, 1> kInt{"int"};
constexpr std::array<std::string_view, 2> kTwoStrings{"string", "string"};
const std::array<CallbackInfo, 3> kCallbacks{{
    {"mode-switch-up", {}},
    {"card-refresh", kInt},
    {"sidebar-save-purpose", kTwoStrings},
}};

TEST(Registry, ListsBothTablesInOrderWithKeysInByteOrder) {
  // Entries stay in table order while the keys are sorted: "callback_count" precedes "callbacks"
  // because '_' is a lower byte than 's', and "properties" precedes "property_count" because 'i'
  // comes before 'y'.
  EXPECT_EQ(
      compact_json(registry_json(kProperties, kCallbacks)),
      R"({"callback_count":3,"callbacks":[{"args":[],"name":"mode-switch-up"},{"args":["int"],"name":"card-refresh"},)"
      R"({"args":["string","string"],"name":"sidebar-save-purpose"}],"properties":[)"
      R"({"name":"search-text","readable":true,"type":"string","writable":true},)"
      R"({"name":"connection-status","readable":true,"type":"int","writable":false},)"
      R"({"name":"toast-visible","readable":true,"type":"bool","writable":true}],"property_count":3})");
}

TEST(Registry, ErrorTextsQuoteTheNameAndListTheTable) {
  // The name is quoted as it was given, and matching is by exact case, so "Search-Text" is unknown
  // although "search-text" is in the table.
  EXPECT_EQ(unknown_property_error("Search-Text", kProperties),
            "Unknown property: 'Search-Text'. Available: search-text, connection-status, toast-visible");
  // Lists just the writable entries, so connection-status is missing from its own error text.
  EXPECT_EQ(not_writable_error("connection-status", kProperties),
            "Property 'connection-status' is read-only or unknown. Writable: search-text, toast-visible");
  EXPECT_EQ(unknown_callback_error("", kCallbacks),
            "Unknown callback: ''. Available: mode-switch-up, card-refresh, sidebar-save-purpose");
  EXPECT_EQ(unknown_element_error("Window"), "Unknown element 'Window'. Available elements: [window]");
  EXPECT_EQ(unknown_element_error(""), "Unknown element ''. Available elements: [window]");
}

TEST(Registry, PropertyValuesMustHaveTheirTypesKind) {
  EXPECT_EQ(string_value(""), "");
  // There is no conversion between kinds: 5 does not become "5", and null does not count as an
  // empty text.
  for (const json& v : {json(5), json(nullptr), json(true), json::array()}) {
    EXPECT_EQ(string_value(v).error(), "Expected string value");
  }
  EXPECT_EQ(bool_value(false), false);
  for (const json& v : {json("true"), json(1), json(nullptr)}) EXPECT_EQ(bool_value(v).error(), "Expected bool value");
  EXPECT_EQ(int_value(2), 2);
  EXPECT_EQ(int_value(-1), -1);
  // 4294967298 is 2^32 + 2. It fits in 64 bits, so it is accepted and its low 32 bits give 2.
  EXPECT_EQ(int_value(json::parse("4294967298")), 2);
  // A value of 2^63 no longer fits in 64 bits and is refused, unlike the smaller one above, which
  // wraps.
  for (const char* v : {"2.0", "1e2", "\"2\"", "true", "9223372036854775808"}) {
    EXPECT_EQ(int_value(json::parse(v)).error(), "Expected int value") << v;
  }
  EXPECT_EQ(compact_json(property_set_answer("active-mode-index", 2)), R"({"set":"active-mode-index","value":2})");
}

TEST(Registry, CallbackArgumentsByPosition) {
  // One argument of each interesting kind: an integer above 32 bits, a text, a float with a whole
  // value, and null.
  const std::vector<json> args = json::parse(R"([4294967297, "x", 3.0, null])").get<std::vector<json>>();
  EXPECT_EQ(int_arg(args, 0), 1);
  EXPECT_EQ(int_arg(args, 1).error(), "Expected int arg[1]");
  EXPECT_EQ(int_arg(args, 2).error(), "Expected int arg[2]");
  // A missing argument gives the same error as one of the wrong kind, and the index in the text
  // counts from zero.
  EXPECT_EQ(int_arg({}, 0).error(), "Expected int arg[0]");
  EXPECT_EQ(int_arg({json::parse("18446744073709551615")}, 0).error(), "Expected int arg[0]");
  EXPECT_EQ(string_arg(args, 1), "x");
  EXPECT_EQ(string_arg(args, 0).error(), "Expected string arg[0]");
  EXPECT_EQ(string_arg(args, 9).error(), "Expected string arg[9]");
  EXPECT_EQ(optional_string_arg(args, 1), "x");
  // For an optional argument, an explicit null and a position past the end both mean the empty
  // text instead of an error.
  EXPECT_EQ(optional_string_arg(args, 3), "");
  EXPECT_EQ(optional_string_arg(args, 9), "");

  EXPECT_EQ(compact_json(callback_answer("card-refresh", 3)), R"({"args":[3],"invoked":"card-refresh"})");
  // Without arguments the "args" key is left out altogether, not written as an empty list.
  EXPECT_EQ(compact_json(callback_answer("card-archive")), R"({"invoked":"card-archive"})");
}

}  // namespace
}  // namespace mw::snagrove
