/*
 * Drives route_request with hand-made requests and checks both the answer and what reached the
 * handler behind it. FakeBridgeHandler records the calls, so a test can tell a request refused by
 * the router (no calls) from one that was passed on (exactly one). The path runs from method and
 * target, through query and body parsing and argument checks, to one operation, whose result or
 * failure becomes a status and a JSON body. The last tests call the query and percent decoding
 * helpers directly and try a very deeply nested body.
 */
#include "snagrove/router.h"

#include <gtest/gtest.h>

#include "tests/snagrove/fake_bridge_handler.h"

namespace mw::snagrove {
namespace {

using nlohmann::json;
using test::BridgeCall;
using test::FakeBridgeHandler;

// Pairs the answer with the calls made for it, since most tests need to judge the two together.
struct Routed {
  BridgeResponse response;
  std::vector<BridgeCall> calls;
};

// Uses a fresh handler for each request, so the call list holds this request's calls alone. A fail
// text makes the fallible operations fail with it.
Routed route(std::string method, std::string target, std::string body = "", std::optional<std::string> fail = {}) {
  FakeBridgeHandler handler;
  handler.fail_with = std::move(fail);
  BridgeResponse response = route_request(handler, {std::move(method), std::move(target), std::move(body)});
  // calls() returns a copy, which is why the list outlives the local handler.
  return {std::move(response), handler.calls()};
}

TEST(Router, EveryRouteReachesItsOperation) {
  struct Case {
    const char* method;
    const char* target;
    const char* op;
    const char* text;
  };
  // Text is what the operation received as its name, sql or serial, and stays empty for operations
  // that take none. Query values arrive decoded ("SELECT%201" as "SELECT 1"), whereas names taken
  // from the path stay raw.
  const Case cases[] = {
      {"GET", "/api/debug/health", "health", ""},
      {"GET", "/api/debug/endpoints", "endpoints", ""},
      {"GET", "/api/ui/cards", "ui_cards", ""},
      {"GET", "/api/ui/property/search-text", "get_property", "search-text"},
      {"GET", "/api/ui/registry", "registry", ""},
      {"GET", "/api/data/query?sql=SELECT%201", "query", "SELECT 1"},
      {"GET", "/api/state/discovery", "discovery_state", ""},
      {"GET", "/api/state/archive", "archive_state", ""},
      {"GET", "/api/app/config", "app_config", ""},
      {"GET", "/api/app/window", "app_window", ""},
      {"POST", "/api/app/quit", "quit", ""},
      {"GET", "/api/ui/product-tiles", "product_tiles", ""},
      {"GET", "/api/ui/detail-units", "detail_units", ""},
      {"DELETE", "/api/data/test-cleanup?serial_id=SNAGROVE-TEST-1", "test_cleanup", "SNAGROVE-TEST-1"},
      {"GET", "/api/ui/element/window", "element", "window"},
      // Trailing slashes go, the query is ignored where none is read.
      {"GET", "/api/debug/health/", "health", ""},
      {"GET", "/api/debug/health//", "health", ""},
      {"GET", "/api/debug/health?x=1", "health", ""},
      // The name is the raw rest of the path: neither decoded nor split.
      {"GET", "/api/ui/property/a/b", "get_property", "a/b"},
      {"GET", "/api/ui/property/a%20b", "get_property", "a%20b"},
      {"GET", "/api/ui/property/a/", "get_property", "a"},
      {"GET", "/api/ui/element/Window", "element", "Window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const Routed r = route(c.method, c.target);
    EXPECT_EQ(r.response.status, 200);
    // Stops this test if nothing was recorded, since calls[0] would then not exist.
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].op, c.op);
    EXPECT_EQ(r.calls[0].text, c.text);
  }
}

TEST(Router, UnmatchedRequestsGetTheNotFoundAnswer) {
  struct Case {
    const char* method;
    const char* target;
    const char* requested;
  };
  // The requested text is the method and the path after trailing slashes and the query are
  // removed, so "/" leaves "GET " with nothing behind it. By the same rule "/api/ui/property/" has
  // lost its slash and carries no name, so it matches no route. HEAD is not served as GET, and
  // paths are matched by exact case.
  const Case cases[] = {
      {"GET", "/API/debug/health", "GET /API/debug/health"},
      {"POST", "/api/debug/health", "POST /api/debug/health"},
      {"GET", "/", "GET "},
      {"GET", "/api/ui/property/", "GET /api/ui/property"},
      {"GET", "/api/ui/element/?x=1", "GET /api/ui/element"},
      {"HEAD", "/api/debug/health", "HEAD /api/debug/health"},
      {"OPTIONS", "/api/ui/cards", "OPTIONS /api/ui/cards"},
      {"PATCH", "/api/ui/property/x", "PATCH /api/ui/property/x"},
      {"PUT", "/api/ui/property/", "PUT /api/ui/property"},
      {"DELETE", "/api/ui/cards", "DELETE /api/ui/cards"},
      // Raw bytes that are not UTF-8 still give a well-formed answer.
      {"GET", "/api/\xff", "GET /api/\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    const Routed r = route(c.method, c.target);
    EXPECT_EQ(r.response.status, 404);
    EXPECT_TRUE(r.calls.empty());
    // Parsing must succeed even for the \xff path. That byte is replaced by U+FFFD, written EF BF
    // BD, because JSON text has to be valid UTF-8.
    const json body = json::parse(r.response.body);
    EXPECT_EQ(body["error"], "Not found");
    EXPECT_EQ(body["requested"], c.requested);
    // The full table is given here, including routes such as quit that the endpoints answer leaves
    // out with its 12 entries.
    EXPECT_EQ(body["available_endpoints"].size(), 18u);
  }
}

TEST(Router, NotFoundListsEveryRouteCompactlyInKeyOrder) {
  const std::string body = route("GET", "/nope").response.body;
  EXPECT_TRUE(body.starts_with(
      R"({"available_endpoints":[{"method":"GET","path":"/api/debug/health"},{"method":"GET","path":"/api/debug/endpoints"},)"));
  EXPECT_NE(body.find(R"({"method":"PUT","path":"/api/ui/property/{name}"})"), std::string::npos);
  // The routes keep their table order, ending with click, while the three outer keys are sorted:
  // available_endpoints, error, requested.
  EXPECT_TRUE(
      body.ends_with(R"({"method":"POST","path":"/api/ui/click"}],"error":"Not found","requested":"GET /nope"})"));
}

TEST(Router, OperationFailuresAnswer500ExceptElement404) {
  // The query target has no sql at all and still gives 500, not 400, so the failure comes from the
  // operation and not from a check in the router.
  for (const char* target : {"/api/ui/cards", "/api/ui/property/x", "/api/data/query", "/api/app/window"}) {
    const Routed r = route("GET", target, "", "boom \"quoted\"");
    EXPECT_EQ(r.response.status, 500) << target;
    EXPECT_EQ(r.response.body, R"({"error":"boom \"quoted\""})");
  }
  // For this route a failed operation is answered as a missing resource, whatever its text says.
  EXPECT_EQ(route("GET", "/api/ui/element/button", "", "Unknown element").response.status, 404);
  EXPECT_EQ(route("POST", "/api/app/quit", "", "Failed to quit: EventLoopTerminated").response.status, 500);
  // The coordinates are valid on purpose: bad ones would be answered with 400 before the scripted
  // failure could happen.
  EXPECT_EQ(route("POST", "/api/ui/click", R"({"x":1,"y":2})", "SendInput").response.status, 500);
  // The three operations that cannot fail still answer 200.
  EXPECT_EQ(route("GET", "/api/debug/health", "", "ignored").response.status, 200);
}

TEST(Router, PropertyWriteTakesValueMemberOrWholeBody) {
  struct Case {
    const char* body;
    json value;
  };
  // Whether a "value" member exists decides, not what it holds: {"value": null} writes null, while
  // {"other": 1} has no such member and is written as a whole. Bodies that are not objects are
  // also written whole.
  const Case cases[] = {
      {R"({"value": 5})", 5},  {"5", 5}, {R"({"other": 1})", json{{"other", 1}}}, {R"({"value": null})", nullptr},
      {R"( "text" )", "text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Routed r = route("PUT", "/api/ui/property/search-text", c.body);
    EXPECT_EQ(r.response.status, 200);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].text, "search-text");
    EXPECT_EQ(r.calls[0].value, c.value);
  }
}

TEST(Router, BadBodiesAre400BeforeAnyCall) {
  struct Case {
    const char* method;
    const char* target;
    std::string body;
    const char* prefix;
  };
  // An empty body is an error, not null, and text after a complete value is refused too. Bytes
  // that are not UTF-8 are reported with a different prefix, as a failure to read the body and not
  // as bad JSON.
  const Case cases[] = {
      {"PUT", "/api/ui/property/x", "", "Invalid JSON body: "},
      {"PUT", "/api/ui/property/x", "{\"value\": 1} trailing", "Invalid JSON body: "},
      {"POST", "/api/ui/callback", "{", "Invalid JSON body: "},
      {"POST", "/api/ui/click", "[1,", "Invalid JSON body: "},
      {"PUT", "/api/ui/property/x", "\"\xff\"", "Failed to read request body: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Routed r = route(c.method, c.target, c.body);
    EXPECT_EQ(r.response.status, 400);
    // An empty list shows that the request was turned down before the handler was touched.
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(json::parse(r.response.body)["error"].get<std::string>().starts_with(c.prefix));
  }
}

TEST(Router, CallbackNameAndArgsAreTakenOnlyInTheirOwnKinds) {
  struct Case {
    const char* body;
    const char* name;
    std::vector<json> args;
  };
  // A member of the wrong kind is treated as absent, not as an error: the name 5 becomes an empty
  // text while its args are kept, and args given as "1" become an empty list. Even an array body
  // goes through, with both empty, leaving it to the operation to judge the name.
  const Case cases[] = {
      {R"({"name":"card-refresh","args":[3,"x",null]})", "card-refresh", {3, "x", nullptr}},
      {R"({"name":5,"args":[1]})", "", {1}},
      {R"({"name":"esc-pressed","args":"1"})", "esc-pressed", {}},
      {R"({"name":"esc-pressed"})", "esc-pressed", {}},
      {R"([1,2])", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const Routed r = route("POST", "/api/ui/callback", c.body);
    EXPECT_EQ(r.response.status, 200);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].text, c.name);
    EXPECT_EQ(r.calls[0].args, c.args);
  }
}

TEST(Router, ClickNeedsTwoNonNegative32BitIntegers) {
  const Routed ok = route("POST", "/api/ui/click", R"({"x":10,"y":20})");
  ASSERT_EQ(ok.calls.size(), 1u);
  EXPECT_EQ(ok.calls[0].x, 10);
  EXPECT_EQ(ok.calls[0].y, 20);
  // Covers both ends of the accepted range, 0 and 2^31 - 1.
  const Routed edge = route("POST", "/api/ui/click", R"({"x":0,"y":2147483647})");
  ASSERT_EQ(edge.calls.size(), 1u);
  EXPECT_EQ(edge.calls[0].y, 2147483647);

  // 2147483648 is one past the range and is refused here, not cut to its low 32 bits as property
  // values are. 1.5 and 1e2 are floating point numbers, and a missing member or an array body
  // counts the same as a bad one.
  for (const char* body :
       {R"({"x":-1,"y":0})", R"({"x":1.5,"y":0})", R"({"x":1})", R"({"x":2147483648,"y":0})", R"({"x":1e2,"y":0})",
        R"({"x":"1","y":0})", R"([1,2])", R"({"x":18446744073709551615,"y":0})"}) {
    SCOPED_TRACE(body);
    const Routed r = route("POST", "/api/ui/click", body);
    EXPECT_EQ(r.response.status, 400);
    EXPECT_TRUE(r.calls.empty());
    // The j delimiter is needed because the message contains a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    EXPECT_EQ(r.response.body, R"j({"error":"Missing or invalid x/y coordinates (must be non-negative integers)"})j");
  }
}

TEST(Router, TestCleanupChecksTheSerialBeforeCalling) {
  const char* missing = R"({"error":"Missing serial_id query parameter"})";
  const char* prefix = R"({"error":"Only serial_ids starting with 'SNAGROVE-TEST-' can be deleted"})";
  struct Case {
    const char* target;
    const char* error;
  };
  // An empty serial counts as missing. The prefix must stand at the very start and in upper case,
  // so neither the lower-case form nor "X-" in front of it passes.
  const Case cases[] = {
      {"/api/data/test-cleanup", missing},
      {"/api/data/test-cleanup?serial_id=", missing},
      {"/api/data/test-cleanup?other=SNAGROVE-TEST-1", missing},
      {"/api/data/test-cleanup?serial_id=snagrove-test-1", prefix},
      {"/api/data/test-cleanup?serial_id=X-SNAGROVE-TEST-1", prefix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Routed r = route("DELETE", c.target);
    EXPECT_EQ(r.response.status, 400);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(r.response.body, c.error);
  }
  // %31 is the digit 1, so the operation receives the decoded serial and not the raw text.
  const Routed r = route("DELETE", "/api/data/test-cleanup?serial_id=SNAGROVE-TEST-%31");
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].text, "SNAGROVE-TEST-1");
}

TEST(Router, QueryParameterRules) {
  struct Case {
    const char* query;
    std::optional<std::string> sql;
  };
  // The first of two like-named parameters wins, names match by exact case, and only the first '='
  // splits, so "a=b" survives as a value. A name without '=' counts as absent, but "sql=" is
  // present and empty. The empty piece between two '&' is skipped.
  const Case cases[] = {
      {"sql=SELECT+1", "SELECT 1"},
      {"sql=SELECT%201", "SELECT 1"},
      {"sql=a&sql=b", "a"},
      {"sql", std::nullopt},
      {"SQL=x", std::nullopt},
      {"sql=a=b", "a=b"},
      {"x=1&&sql=", ""},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(query_param(c.query, "sql"), c.sql);
  }
  // An absent sql reaches the operation as the empty text.
  const Routed r = route("GET", "/api/data/query?sql");
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].text, "");
}

TEST(Router, PercentDecoding) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A broken escape is kept as it stands together with the characters it covers: the '+' in "%+5"
  // does not turn into a space, and the second '%' in "%%41" starts no new escape. An escape cut
  // short by the end of the text stays too. %2B gives a real plus, and a decoded byte that is not
  // UTF-8 becomes U+FFFD.
  const Case cases[] = {
      {"%41%4a", "AJ"},       {"%zz", "%zz"}, {"%+5", "%+5"}, {"a%4", "a%4"},          {"%", "%"}, {"%%41", "%%41"},
      {"%C3%A9", "\xC3\xA9"}, {"a+b", "a b"}, {"%2B", "+"},   {"%ff", "\xEF\xBF\xBD"}, {"é", "é"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(Router, DeeplyNestedBodyDoesNotExhaustTheStack) {
  // A body at the size cap that nests as deep as it can: the one reader
  // refuses it before anything is built.
  const size_t depth = 512 * 1024;
  // The brackets are balanced, 524288 each way, so the body is well-formed JSON and its depth
  // alone can be the reason to refuse it.
  std::string body = "{\"value\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  FakeBridgeHandler handler;
  const BridgeResponse answer = route_request(handler, {"PUT", "/api/ui/property/x", body});
  EXPECT_EQ(answer.status, 400);
  // Reported in the same form as a syntax error, with the limit of 64 levels named in the text.
  EXPECT_EQ(answer.body, R"({"error":"Invalid JSON body: nested deeper than 64 levels"})");
}

}  // namespace
}  // namespace mw::snagrove
