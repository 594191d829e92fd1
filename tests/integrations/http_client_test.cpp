/*
 * Drives http::send against a local HTTPS server to pin down its rules on trust, redirects,
 * errors, time and size, then checks the URL helpers without a server. Tests with a server
 * register their routes first and then call start(), which also points the client at the server's
 * certificate and address; the fixture's teardown undoes both. A failed send carries the HTTP
 * status if one was received and 0 otherwise. What reached the server is read back from its
 * recorded requests.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/http/url_encoding.h"
#include "tests/integrations/http_test_fixture.h"

namespace mw::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using HttpClient = RemoteTest;

TEST_F(HttpClient, VerifiesTlsAgainstTheConfiguredBundleOnly) {
  server.routes().Get("/ok", [](const httplib::Request&, httplib::Response& res) { answer_json(res, "{}"); });
  start();
  auto ok = http::send({.url = server.base_url() + "/ok"});
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "{}");

  http::set_test_ca_bundle({});  // the system's store does not know the test certificate
  // The URL just worked, so only the change of trusted certificates can explain the failure. A
  // connection kept open from the first send would skip the handshake and hide it.
  auto refused = http::send({.url = server.base_url() + "/ok"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, 0);
}

TEST_F(HttpClient, RefusesPlainHttpAndHeaderLineBreaksWithoutSending) {
  start();
  EXPECT_FALSE(http::send({.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/x"}));
  // Sent as is, the line break would end X-Token and start a second header, X-Evil. The error must
  // not quote the value, since it may be a token.
  auto injected = http::send({.url = server.base_url() + "/x", .headers = {{"X-Token", "abc\r\nX-Evil: 1", true}}});
  ASSERT_FALSE(injected);
  EXPECT_THAT(injected.error().message, Not(HasSubstr("abc")));
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClient, RequestsWithATokenNeverFollowRedirects) {
  // The base URL is read when a request arrives, because the route is registered before start().
  server.routes().Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(server.base_url() + "/target");
  });
  server.routes().Get("/target", [](const httplib::Request&, httplib::Response& res) { answer_json(res, "\"here\""); });
  start();

  auto with_token =
      http::send({.url = server.base_url() + "/moved", .headers = {{"Authorization", "Bot s3cret", true}}});
  ASSERT_FALSE(with_token);
  // The redirect itself becomes the error, so the caller sees 302 instead of the target's answer.
  EXPECT_EQ(with_token.error().status, 302);
  EXPECT_THAT(with_token.error().message, Not(HasSubstr("s3cret")));
  ASSERT_EQ(requests(1).size(), 1u);

  auto plain = http::send({.url = server.base_url() + "/moved"});
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(plain->body, "\"here\"");
  // One request from the call with a token plus two from the plain one, so index 2 is the followed
  // redirect.
  const auto seen = requests(3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].path, "/target");
}

TEST_F(HttpClient, ErrorStatusesCarryTheirCodeAndNeverTheToken) {
  // One route serves every code: the number in the path becomes the status of the answer.
  server.routes().Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    answer_json(res, "{\"errors\":\"no\"}", std::stoi(req.matches[1]));
  });
  start();
  for (const int code : {401, 403, 404, 429, 500, 503}) {
    auto r = http::send({.url = server.base_url() + "/status/" + std::to_string(code),
                         .headers = {{"X-Shopify-Access-Token", "shpat_secret", true}}});
    ASSERT_FALSE(r) << code;
    EXPECT_EQ(r.error().status, code);
    EXPECT_THAT(r.error().message, HasSubstr(std::to_string(code)));
    EXPECT_THAT(r.error().message, Not(HasSubstr("shpat_secret")));
  }
}

TEST_F(HttpClient, ASilentServerEndsAtTheTotalTimeout) {
  server.routes().Get("/silent", [](const httplib::Request&, httplib::Response& res) {
    // The answer comes long after the 200 ms limit, so a slow test machine does not blur which of
    // the two ends the call.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    answer_json(res, "{}");
  });
  start();
  auto r = http::send({.url = server.base_url() + "/silent", .total_timeout = std::chrono::milliseconds(200)});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().status, 0);
  EXPECT_THAT(r.error().message, HasSubstr("timed out"));
}

TEST_F(HttpClient, BodiesOverTheCapAreRefused) {
  server.routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(4096, 'x'), "application/octet-stream");
  });
  start();
  // The cap is inclusive: 4096 bytes fail against 1000 but pass against exactly 4096.
  EXPECT_FALSE(http::send({.url = server.base_url() + "/big", .max_body_bytes = 1000}));
  auto whole = http::send({.url = server.base_url() + "/big", .max_body_bytes = 4096});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->body.size(), 4096u);
}

TEST_F(HttpClient, PostsTheBodyAndHeadersAsGiven) {
  server.routes().Post("/echo",
                       [](const httplib::Request& req, httplib::Response& res) { answer_json(res, req.body); });
  start();
  auto r = http::send({.method = http::Method::Post,
                       .url = server.base_url() + "/echo",
                       .headers = {{"Content-Type", "application/json"}},
                       .body = R"({"a":1})"});
  ASSERT_TRUE(r);
  // The route returns what it received, so equality shows that the body arrived unchanged.
  EXPECT_EQ(r->body, R"({"a":1})");
  const auto seen = requests(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].headers.find("Content-Type")->second, "application/json");
}

TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(http::percent_encode("a b&c"), "a%20b%26c");
  EXPECT_EQ(http::percent_encode("A-z_0.9~"), "A-z_0.9~");
  EXPECT_EQ(http::percent_encode("a/b?c=d#e%"), "a%2Fb%3Fc%3Dd%23e%25");
  // Encoding works on bytes, not characters: é is C3 A9 in UTF-8 and gives two escapes.
  EXPECT_EQ(http::percent_encode("é"), "%C3%A9");
}

TEST(StoreSlug, OnlyOneDnsLabelBecomesAHost) {
  struct Case {
    const char* slug;
    bool ok;
  } cases[] = {
      {"merro-win", true}, {"Shop42", true},    {"evil.example/#", false}, {"a.b", false},
      {"", false},         {"shop:443", false}, {"sh op", false},          {"shop/", false},
      {"..", false},       {"shöp", false},     {"x@evil.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(http::is_dns_label(c.slug), c.ok) << c.slug;
  // DNS allows at most 63 bytes in a label, so 63 and 64 test both sides of the limit.
  EXPECT_TRUE(http::is_dns_label(std::string(63, 'a')));
  EXPECT_FALSE(http::is_dns_label(std::string(64, 'a')));
  // This test has no fixture to reset the endpoints, so it selects the defaults itself before
  // checking the address built from them.
  http::set_service_endpoints({});
  EXPECT_EQ(http::store_admin_base_url("merro-win").value(), "https://merro-win.myshopify.com");
  EXPECT_FALSE(http::store_admin_base_url("evil.example/#"));
}

}  // namespace
}  // namespace mw::test
