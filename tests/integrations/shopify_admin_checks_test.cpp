// The settings dialog's token check and the lookup's product image, against
// a mock store on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "integrations/shopify/product_image.h"
#include "integrations/shopify/token_check.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/temp_env.h"

namespace mw::test {
namespace {

using shopify::check_shopify_token;
using shopify::fetch_shopify_product_image;

constexpr const char* kToken = "shpat_check_token";

class TokenCheck : public RemoteTest {};

TEST_F(TokenCheck, MapsTheStoreAnswer) {
  // The slug names the answer's status.
  server.routes().Get(R"(/(\w+)/admin/api/2024-01/shop.json)", [](const httplib::Request& req, httplib::Response& res) {
    // The slug is the first segment of the path, captured by the route's pattern.
    const std::string slug = req.matches[1];
    // The token travels in a request header, so following a redirect would carry the request to
    // another address. The table expects the 302 itself as the error, which shows that it isn't
    // followed.
    if (slug == "moved") {
      res.status = 302;
      res.set_header("Location", "https://127.0.0.1:1/elsewhere");
      return;
    }
    // What a 2xx holds is named by the slug too: only the store's shop proves the token.
    if (slug == "ok") return answer_json(res, R"({"shop":{"id":1,"name":"Merro"}})");
    // From here to "twice" the status is 200 and only the body is wrong: no shop, a page that is
    // not JSON, a shop that is a text, and a shop given twice.
    if (slug == "noshop") return answer_json(res, "{}");
    if (slug == "portal") return answer_json(res, "<html>Sign in to the network</html>");
    if (slug == "shoptext") return answer_json(res, R"({"shop":"Merro"})");
    if (slug == "twice") return answer_json(res, R"({"shop":{"id":1},"shop":{"id":2}})");
    // The remaining slugs are one letter and a status: "s401" becomes 401. A new slug of another
    // form needs its own branch above, because std::stoi throws on text without a number.
    answer_json(res, "{}", std::stoi(slug.substr(1)));
  });
  start();
  struct Case {
    const char* slug;
    // An empty initializer means that the token was accepted; otherwise it holds the exact message
    // for the user.
    std::expected<void, std::string> want;
  } cases[] = {
      {"ok", {}},
      {"s401", std::unexpected("Invalid token — check your Shopify access token")},
      {"s403", std::unexpected("Shopify API error (403)")},
      {"s404", std::unexpected("Shopify API error (404)")},
      {"s500", std::unexpected("Shopify API error (500)")},
      {"moved", std::unexpected("Shopify API error (302)")},
      {"noshop", std::unexpected("Shopify API error (200)")},
      {"portal", std::unexpected("Shopify API error (200)")},
      {"shoptext", std::unexpected("Shopify API error (200)")},
      {"twice", std::unexpected("Shopify API error (200)")},
  };
  for (const auto& c : cases) EXPECT_EQ(check_shopify_token(c.slug, kToken), c.want) << c.slug;

  // One request for each case, in the order of the table, so seen[0] is the one for "ok". The
  // equal count also shows that neither the 500 nor the redirect led to a second request.
  const auto seen = requests(std::size(cases));
  ASSERT_EQ(seen.size(), std::size(cases));
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/ok/admin/api/2024-01/shop.json");
  EXPECT_EQ(seen[0].headers.find("X-Shopify-Access-Token")->second, kToken);
}

TEST_F(TokenCheck, NoAnswerIsAConnectionError) {
  const std::string connection_error = "Connection error — check your network and store slug";
  server.routes().Get(R"(/slow/admin/api/2024-01/shop.json)", [](const httplib::Request&, httplib::Response& res) {
    // Five times the 300 ms limit given to the call below, so the timeout ends the check well
    // before this answer is ready.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    answer_json(res, "{}");
  });
  start();
  // A slug that is not one host label is never sent anywhere.
  for (const char* slug : {"", "evil.example", "a/b", "x#", "shop:1"}) {
    EXPECT_EQ(check_shopify_token(slug, kToken), std::unexpected(connection_error)) << slug;
  }
  // Has to be checked before the "slow" call, which is the first here that really sends something.
  EXPECT_TRUE(requests(1).empty());

  // Running out of time gives the same message as a refused connection or a bad slug.
  EXPECT_EQ(check_shopify_token("slow", kToken, std::chrono::milliseconds(300)), std::unexpected(connection_error));

  // Nothing listens: the connection is refused.
  server.stop();
  EXPECT_EQ(check_shopify_token("ok", kToken), std::unexpected(connection_error));
}

// A plain TEST without the fixture, so no mock address is set and the base address is the real
// store's. It is only built here; nothing is sent.
TEST(TokenCheckDefaults, EightSecondsAndTheRealStoreHost) {
  EXPECT_EQ(shopify::kTokenCheckTimeout, std::chrono::seconds(8));
  EXPECT_EQ(http::store_admin_base_url("merro-win").value(), "https://merro-win.myshopify.com");
}

class ProductImage : public RemoteTest {
 protected:
  // The image lookup takes its store from the environment, not from a slug. The path therefore
  // starts at /admin, and the domain setting has to carry the mock server's port.
  void start_store() {
    server.routes().Get(R"(/admin/api/2024-01/products/(\d+).json)",
                        [](const httplib::Request& req, httplib::Response& res) {
                          const std::string id = req.matches[1];
                          if (id == "1")
                            return answer_json(res, R"({"product":{"image":{"src":"https://cdn/x.png"}}})");
                          if (id == "2") return answer_json(res, R"({"product":{"image":null}})");
                          if (id == "3") return answer_json(res, R"({"product":{"image":{"src":7}}})");
                          if (id == "4") return answer_json(res, "not json");
                          if (id == "6") return answer_json(res, R"({"product":{"image":"https://cdn/x.png"}})");
                          if (id == "7")
                            return answer_json(res, R"({"product":{"image":{"src":"https://a","src":"https://b"}}})");
                          // Product 5 has no branch above, so it ends here with a 404.
                          answer_json(res, R"({"errors":"Not Found"})", 404);
                        });
    start();
    env.set("SHOPIFY_ACCESS_TOKEN", kToken);
    env.set("SHOPIFY_SHOP_DOMAIN", "127.0.0.1:" + std::to_string(server.port()));
  }

  // Holds the two settings for as long as the fixture lives; the tests change them through it
  // between calls.
  TempEnv env;
};

TEST_F(ProductImage, TakesTheSourceOfTheProductImage) {
  start_store();
  EXPECT_EQ(fetch_shopify_product_image("1"), "https://cdn/x.png");
  ::testing::internal::CaptureStderr();
  // Each id stands for another way to have no usable image: null, a number as src, no JSON, a 404,
  // an image that is a text, and src given twice.
  for (const char* id : {"2", "3", "4", "5", "6", "7"}) EXPECT_EQ(fetch_shopify_product_image(id), std::nullopt) << id;
  const std::string log = ::testing::internal::GetCapturedStderr();
  // Compared as a whole, so it also shows that products 2, 4, 5 and 7 log nothing. Only an answer
  // with a member of the wrong type gets a line.
  EXPECT_EQ(log,
            "[product-image] Refusing the store's answer for product 3: `src` is not a text\n"
            "[product-image] Refusing the store's answer for product 6: `image` is not an object\n");
  // One request for product 1 and one for each of the six others.
  const auto seen = requests(7);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].target, "/admin/api/2024-01/products/1.json");
  EXPECT_EQ(seen[0].headers.find("X-Shopify-Access-Token")->second, kToken);
}

TEST_F(ProductImage, SendsNothingWithoutBothSettingsOrWithAnAddressChangingValue) {
  start_store();
  // Put into the path unchecked, these would change which address is asked: "1/../2" would lead to
  // product 2, and "1?x" would turn the rest of the path into a query.
  for (const char* id : {"", "1/../2", "1?x", "..", "gid://shopify/Product/1"}) {
    EXPECT_EQ(fetch_shopify_product_image(id), std::nullopt) << id;
  }
  const std::string domain = "127.0.0.1:" + std::to_string(server.port());
  // The first three add a path, a user name or a fragment to the working domain, so only that
  // addition can be the reason for the refusal. The others are no host at all, a port that is no
  // number and an empty label.
  for (const std::string& bad :
       std::vector<std::string>{domain + "/x", "user@" + domain, domain + "#", "", "127.0.0.1:port", "a..b"}) {
    env.set("SHOPIFY_SHOP_DOMAIN", bad);
    EXPECT_EQ(fetch_shopify_product_image("1"), std::nullopt) << bad;
  }
  env.unset("SHOPIFY_SHOP_DOMAIN");
  EXPECT_EQ(fetch_shopify_product_image("1"), std::nullopt);
  // The working domain is put back before the token is removed, so each check has just one setting
  // wrong.
  env.set("SHOPIFY_SHOP_DOMAIN", domain);
  env.unset("SHOPIFY_ACCESS_TOKEN");
  EXPECT_EQ(fetch_shopify_product_image("1"), std::nullopt);
  // These two bytes are not valid UTF-8, so the token is set but is not text.
  env.set("SHOPIFY_ACCESS_TOKEN", "\xff\xfe");
  EXPECT_EQ(fetch_shopify_product_image("1"), std::nullopt);
  // The server was running throughout, so a request sent by any of the calls above would show up
  // here.
  EXPECT_TRUE(requests(1).empty());
}

}  // namespace
}  // namespace mw::test
